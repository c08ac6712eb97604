#pragma once
// The output coded stream messages write themselves to: libprotobuf's CodedOutputStream, either
// over a growing buffer or over a caller's fixed span (a frame whose size is known beforehand).
// Writing past the end of a fixed span is a ProtoError at the latest when the stream is flushed.
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <cstdint>
#include <memory>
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
  ~ProtoOutputStream();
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

  // Bytes written so far into a growing stream (flushes first).
  std::vector<std::uint8_t> Take();
  // Hands buffered bytes to the target; ProtoError when a fixed span overflowed.
  void Flush();
  // Bytes written through this stream.
  std::int64_t Written() const { return coded_->ByteCount(); }

  google::protobuf::io::CodedOutputStream& Coded() { return *coded_; }

 private:
  std::string staging_;  // the growing form's bytes
  std::unique_ptr<google::protobuf::io::ZeroCopyOutputStream> raw_;
  std::unique_ptr<google::protobuf::io::CodedOutputStream> coded_;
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
