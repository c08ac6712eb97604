/*
 * Decodes proto3 values from a byte span and turns each failed read into a ProtoError that gives
 * the byte position. A message's merge loop calls ReadTag until it returns 0, and for each tag
 * either reads the value or calls SkipLastField, which relies on the tag kept in lastTag_. Nested
 * messages run the same loop on the same stream under a pushed limit, which makes their last byte
 * look like the end of the input.
 */
#include "platform/proto/ProtoInputStream.h"

#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <climits>

#include "platform/proto/IMessage.h"
#include "platform/proto/ProtoError.h"

using google::protobuf::internal::WireFormatLite;

ProtoInputStream::ProtoInputStream(std::span<const std::uint8_t> bytes)
    : coded_(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX))) {
  // The decoder takes an int length, so the initialiser cuts it to fit; this check then rejects
  // the span rather than read only part of it.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) Fail("input longer than 2 GiB");
}

void ProtoInputStream::Fail(const char* what) const {
  throw ProtoError(std::string("protocol message is malformed: ") + what + " at byte " +
                   std::to_string(coded_.CurrentPosition()));
}

std::uint32_t ProtoInputStream::ReadTag() {
  lastTag_ = coded_.ReadTag();
  if (lastTag_ == 0) {
    // ReadTag answers 0 both at the end and for a malformed tag; only the end is fine.
    if (!coded_.ConsumedEntireMessage()) Fail("invalid tag (field number 0)");
    return 0;
  }
  // Tags 1 to 7 carry a wire type but field number 0: 5 >> 3 is 0.
  if (FieldNumberOf(lastTag_) == 0) Fail("invalid tag (field number 0)");
  return lastTag_;
}

std::uint32_t ProtoInputStream::ReadUInt32() {
  std::uint32_t v = 0;
  if (!coded_.ReadVarint32(&v)) Fail("truncated varint");
  return v;
}
std::uint64_t ProtoInputStream::ReadUInt64() {
  std::uint64_t v = 0;
  if (!coded_.ReadVarint64(&v)) Fail("truncated varint");
  return v;
}
// Proto3 int32 is a sign-extended 64-bit varint; a value written as 32-bit reads the same.
std::int32_t ProtoInputStream::ReadInt32() { return static_cast<std::int32_t>(ReadUInt64()); }
std::int64_t ProtoInputStream::ReadInt64() { return static_cast<std::int64_t>(ReadUInt64()); }
// Zig-zag puts the sign in the lowest bit: 1 decodes to -1, 2 to 1 and 3 to -2.
std::int32_t ProtoInputStream::ReadSInt32() { return WireFormatLite::ZigZagDecode32(ReadUInt32()); }
std::int64_t ProtoInputStream::ReadSInt64() { return WireFormatLite::ZigZagDecode64(ReadUInt64()); }
std::uint32_t ProtoInputStream::ReadFixed32() {
  std::uint32_t v = 0;
  if (!coded_.ReadLittleEndian32(&v)) Fail("truncated fixed32");
  return v;
}
std::uint64_t ProtoInputStream::ReadFixed64() {
  std::uint64_t v = 0;
  if (!coded_.ReadLittleEndian64(&v)) Fail("truncated fixed64");
  return v;
}
std::int32_t ProtoInputStream::ReadSFixed32() { return static_cast<std::int32_t>(ReadFixed32()); }
std::int64_t ProtoInputStream::ReadSFixed64() { return static_cast<std::int64_t>(ReadFixed64()); }
float ProtoInputStream::ReadFloat() { return WireFormatLite::DecodeFloat(ReadFixed32()); }
double ProtoInputStream::ReadDouble() { return WireFormatLite::DecodeDouble(ReadFixed64()); }
// Reads all 64 bits, so a varint with only high bits set still counts as true.
bool ProtoInputStream::ReadBool() { return ReadUInt64() != 0; }
std::int32_t ProtoInputStream::ReadEnum() { return ReadInt32(); }

std::int32_t ProtoInputStream::ReadLength() {
  const std::uint32_t length = ReadUInt32();
  if (length > static_cast<std::uint32_t>(INT_MAX)) Fail("negative length");
  // BytesUntilLimit is -1 when there is no limit, hence the second test. With 10 bytes left, 10
  // passes and 11 fails here, before ReadBytes allocates a buffer for it.
  if (static_cast<int>(length) > coded_.BytesUntilLimit() && coded_.BytesUntilLimit() >= 0) {
    Fail("length past the end of the input");
  }
  return static_cast<std::int32_t>(length);
}

std::string ProtoInputStream::ReadString() {
  const std::int32_t length = ReadLength();
  std::string out;
  if (!coded_.ReadString(&out, length)) Fail("truncated string");
  return out;
}

std::vector<std::uint8_t> ProtoInputStream::ReadBytes() {
  const std::int32_t length = ReadLength();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(length));
  if (length > 0 && !coded_.ReadRaw(out.data(), length)) Fail("truncated bytes");
  return out;
}

void ProtoInputStream::ReadMessage(IMessage& message) {
  const std::int32_t length = ReadLength();
  if (!coded_.IncrementRecursionDepth()) Fail("messages nested too deeply");
  const int previous = PushLimit(length);
  message.MergeFrom(*this);
  // True only if the last ReadTag met the limit, so a MergeFrom has to read tags until it gets 0;
  // one that stops sooner fails here.
  if (!coded_.ConsumedEntireMessage()) Fail("nested message ended early");
  PopLimit(previous);
  coded_.DecrementRecursionDepth();
}

// Returns the limit that was in force, which the caller must hand back to PopLimit, innermost
// first.
int ProtoInputStream::PushLimit(std::int32_t length) {
  if (length < 0) Fail("negative length");
  return coded_.PushLimit(length);
}
void ProtoInputStream::PopLimit(int previous) { coded_.PopLimit(previous); }

// Call it right after ReadTag, before any of the value is read; after a nested message or at the
// end lastTag_ is 0 and this throws.
void ProtoInputStream::SkipLastField() {
  if (lastTag_ == 0) Fail("no field to skip");
  if (WireTypeOf(lastTag_) == WireType::EndGroup) Fail("end of a group that was never started");
  if (!WireFormatLite::SkipField(&coded_, lastTag_)) Fail("field cannot be skipped");
}

bool ProtoInputStream::IsAtEnd() {
  // No direct bytes left means the end of the input or of the current limit.
  const void* data = nullptr;
  int size = 0;
  return !coded_.GetDirectBufferPointer(&data, &size);
}
