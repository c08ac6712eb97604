#pragma once
// The one place that loops over partial reads and writes of file descriptors (files, pipes,
// sockets), retrying after signals. Failures return false or nullopt with errno set.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class FileIo {
 public:
  FileIo() = delete;

  // Everything from the current position to the end.
  [[nodiscard]] static std::optional<std::string> ReadAll(int fd);
  // Every byte, at the current position.
  [[nodiscard]] static bool WriteAll(int fd, std::string_view bytes);
  // Every byte, at `offset` (the position does not move).
  [[nodiscard]] static bool WriteAll(int fd, std::string_view bytes, std::int64_t offset);

  // Why the file at `path` cannot be opened for reading ("No such file or directory", "is a
  // folder"), or empty when it can.
  [[nodiscard]] static std::string WhyUnreadable(const std::string& path);
  // The whole file at `path`.
  [[nodiscard]] static std::optional<std::string> ReadFile(const std::string& path);
  // Replaces the file at `path` through "<path>.tmp", synced and renamed, so a failed write
  // leaves no half file; `mode` applies from the first byte (a private key is never readable by
  // others, not even for a moment).
  [[nodiscard]] static bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);
};
