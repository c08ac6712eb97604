#pragma once
// What `shell-tool serve` prints on standard output: one line per event, "serve: " first. Scripts
// and tests read it through a pipe, so every line is written whole and flushed at once, and lines
// of requests answered at the same time never mix. Any thread.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Mutex.h"

class ServeLog {
 public:
  explicit ServeLog(std::FILE* out) : out_(out) {}
  ServeLog(const ServeLog&) = delete;
  ServeLog& operator=(const ServeLog&) = delete;

  // Writes "serve: " + text + "\n" and flushes.
  void Line(std::string_view text);
  // Several lines, written together: no other line comes between them.
  void Lines(const std::vector<std::string>& texts);

  // Text from a request made fit for one line: a backslash becomes "\\", line breaks and tabs
  // "\n", "\r", "\t", other control bytes "\xNN". Everything else, UTF-8 included, is kept.
  static std::string Escape(std::string_view text);

 private:
  Mutex mutex_;
  std::FILE* out_ GUARDED_BY(mutex_);
};
