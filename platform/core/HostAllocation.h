#pragma once
// Host allocations whose size script code chooses (lists, strings, clones, list items): checked
// before they are made against a largest size and, while a script call runs, against the room
// its memory budget has left. Frame thread.
#include <cstddef>
#include <cstdint>

class HostAllocation {
 public:
  // No such allocation may be larger than this, budget or not.
  static constexpr std::size_t kMaxBytes = std::size_t{1} << 30;
  // What one clone of a scene object is counted as: a template's objects cost about that each.
  static constexpr std::size_t kCloneBytes = 1024;

  // Bytes left in the running script call's budget; installed by the script host for the call.
  using RoomFunction = std::size_t (*)(const void* owner);
  struct Room {
    RoomFunction function = nullptr;
    const void* owner = nullptr;
  };
  // Installs the room of the call that starts; returns the one it replaces, to give back after.
  static Room SetRoom(Room room);

  // count * each, saturated at SIZE_MAX (a negative count is refused by Check as huge).
  static std::size_t Bytes(std::int64_t count, std::size_t each);
  // Throws std::length_error("not enough memory: <what> of N bytes ...") when `bytes` is past the
  // largest size or the running call's room; nothing otherwise. Reserves nothing.
  static void Check(std::size_t bytes, const char* what);
};
