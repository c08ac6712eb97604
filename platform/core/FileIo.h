#pragma once
// The one place that loops over partial reads and writes of file descriptors (files, pipes,
// sockets), retrying after signals. Failures return false or nullopt with errno set.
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
};
