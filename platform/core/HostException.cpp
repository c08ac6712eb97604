/*
 * Turns an exception record into one log entry, reading it through the virtual getters so that
 * overrides count.
 */
#include "platform/core/HostException.h"

#include "platform/core/Log.h"

void ReportException(const HostException& exception) {
  std::string text = exception.Message();
  if (const std::string source = exception.Source(); !source.empty()) text += " (source: " + source + ")";
  if (const std::string link = exception.HelpLink(); !link.empty()) text += " (help: " + link + ")";
  // The map yields its pairs in key order.
  for (const auto& [key, value] : exception.Data()) text += " [" + key + "=" + value + "]";
  Log::Exception(text, exception.StackTrace());
}
