#pragma once
// The part of a file a Range request header asks for. One range of bytes is answered (206);
// anything the server does not answer as a part (several ranges, another unit, a malformed value)
// means the whole file (200), which a server may always send instead. A range that starts at or
// past the end of the file cannot be answered (416).
#include <cstdint>
#include <string_view>

class ByteRange {
 public:
  enum class Kind { kWhole, kPart, kUnsatisfiable };

  // `header`: the Range header's value, empty when the request has none.
  static ByteRange Parse(std::string_view header, std::uint64_t size);

  Kind kind() const { return kind_; }
  // Both inclusive, last < size; kPart only.
  std::uint64_t first() const { return first_; }
  std::uint64_t last() const { return last_; }
  std::uint64_t length() const { return last_ - first_ + 1; }

 private:
  ByteRange(Kind kind, std::uint64_t first, std::uint64_t last) : kind_(kind), first_(first), last_(last) {}

  Kind kind_;
  std::uint64_t first_;
  std::uint64_t last_;
};
