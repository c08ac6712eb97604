#include "platform/core/FileIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/UniqueFd.h"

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

std::optional<std::string> FileIo::ReadFile(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  return ReadAll(fd.get());
}

bool FileIo::WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
  const std::string temp = path + ".tmp";
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!fd) return false;
  const bool written = WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0 && fd.Close() == 0 &&
                       ::rename(temp.c_str(), path.c_str()) == 0;
  if (!written) {
    const int error = errno;  // the caller names the reason
    ::unlink(temp.c_str());
    errno = error;
  }
  return written;
}

std::string FileIo::WhyUnreadable(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return "is a folder";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return {};
}
