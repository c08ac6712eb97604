#pragma once
// Status values that operation handles report.
#include <cstdint>
#include <string>

enum class AsyncOperationStatus { None, Succeeded, Failed };

// Bytes of an operation's downloads, as they travel over the network. TotalBytes is set when the
// operation starts (the full size of every bundle it has to fetch, or of the patch fetched in its
// place) and grows only when a patch cannot be used and its whole bundle is fetched instead;
// DownloadedBytes counts what is on the disk so far, including bytes kept from an earlier,
// interrupted download of the same file.
struct DownloadStatus {
  std::int64_t TotalBytes = 0;
  std::int64_t DownloadedBytes = 0;
  bool IsDone = false;
  std::string Failure;  // the operation's failure text once it failed
  // Of DownloadedBytes, the bytes of bundles already verified in the cache.
  std::int64_t CompletedBytes = 0;

  // 0..1; an operation with nothing to download is at 1 once done.
  float Percent() const;
  // "1234/5678 bytes", followed by ", failed: <text>" once failed.
  std::string ToString() const;
};
