#pragma once
#include <atomic>
#include <deque>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/Mutex.h"

// Reads lines from a file descriptor on its own thread, so the frame loop never blocks on input.
// The frame thread takes complete lines with Next().
class LineReader {
 public:
  explicit LineReader(int fd);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  std::optional<std::string> Next();
  // True once the input has ended and every line has been taken.
  bool Ended() const;

 private:
  void Run();
  int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  mutable Mutex mutex_;
  std::deque<std::string> lines_ GUARDED_BY(mutex_);
  std::thread thread_;
};
