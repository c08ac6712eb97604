/*
 * Turns a download's byte counts into a fraction and a line of text.
 */
#include "platform/assets/DownloadStatus.h"

#include <algorithm>

float DownloadStatus::Percent() const {
  // Avoids dividing by zero.
  if (TotalBytes <= 0) return IsDone ? 1.0f : 0.0f;
  const double share = static_cast<double>(DownloadedBytes) / static_cast<double>(TotalBytes);
  // 600 of 500 bytes gives 1, not 1.2.
  return static_cast<float>(std::clamp(share, 0.0, 1.0));
}

std::string DownloadStatus::ToString() const {
  std::string text = std::to_string(DownloadedBytes) + "/" + std::to_string(TotalBytes) + " bytes";
  if (!Failure.empty()) text += ", failed: " + Failure;
  return text;
}
