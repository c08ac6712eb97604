#pragma once
#include <stdexcept>

// Bytes that do not form the proto3 encoding a reader expects (a truncated varint, a length past
// the end, a wire type that cannot be skipped), or a write past the end of a fixed buffer.
class ProtoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
