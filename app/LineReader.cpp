/*
 * Cuts the bytes read on a background thread into lines and queues them under a mutex for Next().
 */
#include "app/LineReader.h"

#include <poll.h>
#include <unistd.h>

// thread_ is the last member declared, so the others are initialised before Run() uses them.
LineReader::LineReader(int fd) : fd_(fd), thread_([this] { Run(); }) {}

LineReader::~LineReader() {
  stop_ = true;
  thread_.join();
}

// Polls with a short timeout so that destruction never waits on a read that cannot end.
void LineReader::Run() {
  std::string partial;
  char buffer[4096];
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, 50);
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    partial.append(buffer, static_cast<std::size_t>(n));
    std::size_t newline;
    // One read may hold several lines or part of one: "a\r\nb" queues "a" and keeps "b" for the
    // next read.
    while ((newline = partial.find('\n')) != std::string::npos) {
      std::string line = partial.substr(0, newline);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      partial.erase(0, newline + 1);
      MutexLock lock(mutex_);
      lines_.push_back(std::move(line));
    }
  }
  if (!partial.empty()) {
    MutexLock lock(mutex_);
    lines_.push_back(std::move(partial));
  }
  // Set after the last push, so Ended() cannot be true while a final unterminated line is still to
  // be queued.
  ended_ = true;
}

std::optional<std::string> LineReader::Next() {
  MutexLock lock(mutex_);
  if (lines_.empty()) return std::nullopt;
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

bool LineReader::Ended() const {
  MutexLock lock(mutex_);
  return ended_ && lines_.empty();
}
