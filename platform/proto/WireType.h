#pragma once
#include <cstdint>

// The proto3 wire types a tag carries in its low three bits.
enum class WireType : std::uint32_t {
  Varint = 0,
  Fixed64 = 1,
  LengthDelimited = 2,
  StartGroup = 3,
  EndGroup = 4,
  Fixed32 = 5,
};

// field number × 8 + wire type
constexpr std::uint32_t MakeTag(int fieldNumber, WireType type) {
  return (static_cast<std::uint32_t>(fieldNumber) << 3) | static_cast<std::uint32_t>(type);
}
