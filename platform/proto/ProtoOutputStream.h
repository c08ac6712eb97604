#pragma once
// The output coded stream messages write themselves to, on libprotobuf's CodedOutputStream
// encoders (its array writers: varints, tags, little-endian values), either into a growing buffer
// or into a caller's fixed span (a frame whose size is known beforehand). Writing past the end of
// a fixed span is a ProtoError when the stream is flushed.
#include <google/protobuf/io/coded_stream.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/proto/WireType.h"

class IMessage;

class ProtoOutputStream {
 public:
  ProtoOutputStream();
  explicit ProtoOutputStream(std::span<std::uint8_t> target);
  ProtoOutputStream(const ProtoOutputStream&) = delete;
  ProtoOutputStream& operator=(const ProtoOutputStream&) = delete;

  void WriteTag(int fieldNumber, WireType type);
  void WriteTag(std::uint32_t tag);
  void WriteRawTag(std::uint8_t b1);
  void WriteRawTag(std::uint8_t b1, std::uint8_t b2);

  void WriteInt32(std::int32_t value);  // negative values take ten bytes, as proto3 says
  void WriteInt64(std::int64_t value);
  void WriteUInt32(std::uint32_t value);
  void WriteUInt64(std::uint64_t value);
  void WriteSInt32(std::int32_t value);  // zig-zag
  void WriteSInt64(std::int64_t value);
  void WriteFixed32(std::uint32_t value);
  void WriteFixed64(std::uint64_t value);
  void WriteSFixed32(std::int32_t value);
  void WriteSFixed64(std::int64_t value);
  void WriteFloat(float value);
  void WriteDouble(double value);
  void WriteBool(bool value);
  void WriteEnum(std::int32_t value);
  void WriteString(std::string_view utf8);
  void WriteBytes(std::span<const std::uint8_t> bytes);
  // A nested message: its size as a varint, then its fields.
  void WriteMessage(const IMessage& message);
  void WriteLength(std::int32_t length);
  void WriteRawBytes(std::span<const std::uint8_t> bytes);

  // The bytes of a growing stream (ProtoError when it overflowed, which it cannot).
  std::vector<std::uint8_t> Take();
  // ProtoError when a fixed span was too small for what was written.
  void Flush() const;
  // Bytes written through this stream (also those that did not fit a fixed span).
  std::int64_t Written() const { return written_; }

 private:
  // Room for n more bytes: into the target, or into scratch space once a fixed span is full
  // (the overflow is reported by Flush).
  std::uint8_t* Reserve(std::size_t n);
  void WriteVarint32(std::uint32_t value);
  void WriteVarint64(std::uint64_t value);
  void WriteRawBytes(std::span<const std::uint8_t> bytes, bool withLength);

  bool fixed_ = false;
  std::vector<std::uint8_t> growing_;
  std::uint8_t* target_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::int64_t written_ = 0;
  bool overflowed_ = false;
  std::vector<std::uint8_t> scratch_;
};

// Encoded sizes, for CalculateSize.
namespace ProtoSize {
int Tag(int fieldNumber);
int Int32(std::int32_t value);
int Int64(std::int64_t value);
int UInt32(std::uint32_t value);
int UInt64(std::uint64_t value);
int SInt32(std::int32_t value);
int SInt64(std::int64_t value);
constexpr int Fixed32() { return 4; }
constexpr int Fixed64() { return 8; }
constexpr int Float() { return 4; }
constexpr int Double() { return 8; }
constexpr int Bool() { return 1; }
int Enum(std::int32_t value);
int String(std::string_view utf8);
int Bytes(std::size_t length);
int Message(const IMessage& message);
int Length(std::int32_t length);
}  // namespace ProtoSize
