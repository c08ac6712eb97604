#include "platform/core/HostAllocation.h"

#include <cstdio>
#include <limits>
#include <stdexcept>

namespace {
thread_local HostAllocation::Room room;
}  // namespace

HostAllocation::Room HostAllocation::SetRoom(Room next) {
  const Room previous = room;
  room = next;
  return previous;
}

std::size_t HostAllocation::Bytes(std::int64_t count, std::size_t each) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  if (count < 0) return kMax;
  const auto n = static_cast<std::uint64_t>(count);
  if (each != 0 && n > kMax / each) return kMax;
  return static_cast<std::size_t>(n) * each;
}

void HostAllocation::Check(std::size_t bytes, const char* what) {
  char text[256];
  if (bytes > kMaxBytes) {
    std::snprintf(text, sizeof text, "not enough memory: %s of %zu bytes is larger than the largest host allocation of %zu bytes",
                  what, bytes, kMaxBytes);
    throw std::length_error(text);
  }
  if (room.function != nullptr) {
    const std::size_t left = room.function(room.owner);
    if (bytes > left) {
      std::snprintf(text, sizeof text, "not enough memory: %s of %zu bytes would pass the script-memory-limit (%zu bytes left)",
                    what, bytes, left);
      throw std::length_error(text);
    }
  }
}
