/*
 * Loops over read, write and pwrite until all bytes are through, keeping no state between calls
 * and leaving the descriptor open.
 */
#include "platform/core/FileIo.h"

#include <unistd.h>

#include <cerrno>

std::optional<std::string> FileIo::ReadAll(int fd) {
  std::string data;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return data;
    if (got < 0) {
      if (errno == EINTR) continue;
      // Bytes already read are dropped, so a partial result is never returned.
      return std::nullopt;
    }
    data.append(buffer, static_cast<std::size_t>(got));
  }
}

bool FileIo::WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

bool FileIo::WriteAll(int fd, std::string_view bytes, std::int64_t offset) {
  while (!bytes.empty()) {
    const ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
    // pwrite does not move the file position, so the offset advances with the view: 4 of 10 bytes
    // written at 100 leave 6 for 104.
    offset += put;
  }
  return true;
}
