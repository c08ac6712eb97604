#pragma once
// The input coded stream messages merge themselves from: libprotobuf's CodedInputStream over a
// byte span that must outlive the stream. Every read checks what it gets: a truncated or
// malformed value is a ProtoError naming it, never a value made up.
#include <google/protobuf/io/coded_stream.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/proto/WireType.h"

class IMessage;

class ProtoInputStream {
 public:
  explicit ProtoInputStream(std::span<const std::uint8_t> bytes);
  ProtoInputStream(const ProtoInputStream&) = delete;
  ProtoInputStream& operator=(const ProtoInputStream&) = delete;

  // The next tag, or 0 at the end of the input (or of the current nested limit). A field number
  // of 0 is a ProtoError.
  std::uint32_t ReadTag();
  std::uint32_t LastTag() const { return lastTag_; }
  static int FieldNumberOf(std::uint32_t tag) { return static_cast<int>(tag >> 3); }
  static WireType WireTypeOf(std::uint32_t tag) { return static_cast<WireType>(tag & 7); }

  std::int32_t ReadInt32();
  std::int64_t ReadInt64();
  std::uint32_t ReadUInt32();
  std::uint64_t ReadUInt64();
  std::int32_t ReadSInt32();
  std::int64_t ReadSInt64();
  std::uint32_t ReadFixed32();
  std::uint64_t ReadFixed64();
  std::int32_t ReadSFixed32();
  std::int64_t ReadSFixed64();
  float ReadFloat();
  double ReadDouble();
  bool ReadBool();
  std::int32_t ReadEnum();
  std::string ReadString();
  std::vector<std::uint8_t> ReadBytes();
  std::int32_t ReadLength();
  // Reads a length, then merges the nested message from exactly that many bytes.
  void ReadMessage(IMessage& message);

  // Nested lengths: bytes after the limit read as the end until PopLimit.
  int PushLimit(std::int32_t length);
  void PopLimit(int previous);
  // Skips the value of the last tag read, whatever its wire type (groups included).
  void SkipLastField();
  bool IsAtEnd();
  // Bytes read so far.
  int Position() const { return coded_.CurrentPosition(); }

 private:
  [[noreturn]] void Fail(const char* what) const;
  google::protobuf::io::CodedInputStream coded_;
  std::uint32_t lastTag_ = 0;
};
