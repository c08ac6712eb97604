/*
 * Encodes proto3 values into a growing buffer or a caller's fixed span. A write works out its
 * encoded size, gets that much room from Reserve and encodes straight into it, so Reserve alone
 * decides where bytes go. A fixed span that runs out does not stop the writing: the rest is
 * counted but thrown away, and Flush or Take reports it. The ProtoSize functions must agree with
 * the writers byte for byte, since lengths go out before the data they describe.
 */
#include "platform/proto/ProtoOutputStream.h"

#include <google/protobuf/wire_format_lite.h>

#include <climits>
#include <cstring>

#include "platform/proto/IMessage.h"
#include "platform/proto/ProtoError.h"

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedOutputStream;

ProtoOutputStream::ProtoOutputStream() = default;

ProtoOutputStream::ProtoOutputStream(std::span<std::uint8_t> target)
    : fixed_(true), target_(target.data()), capacity_(target.size()) {}

// The pointer holds only until the next call, which may reallocate the buffer. written_ grows even
// when nothing fits, so that Flush can name the full size needed.
std::uint8_t* ProtoOutputStream::Reserve(std::size_t n) {
  written_ += static_cast<std::int64_t>(n);
  if (!fixed_) {
    const std::size_t at = growing_.size();
    growing_.resize(at + n);
    return growing_.data() + at;
  }
  // Once overflowed, a stream stays so: with 2 bytes free, a 4-byte write overflows and a later
  // 1-byte write is discarded too, so the span holds an unbroken start of the message.
  if (!overflowed_ && capacity_ - used_ >= n) {
    std::uint8_t* at = target_ + used_;
    used_ += n;
    return at;
  }
  overflowed_ = true;
  if (scratch_.size() < n) scratch_.resize(n);
  return scratch_.data();
}

// 300 needs two bytes, AC 02: seven bits in each, lowest first, with the top bit set on all but
// the last.
void ProtoOutputStream::WriteVarint32(std::uint32_t value) {
  CodedOutputStream::WriteVarint32ToArray(value, Reserve(CodedOutputStream::VarintSize32(value)));
}
void ProtoOutputStream::WriteVarint64(std::uint64_t value) {
  CodedOutputStream::WriteVarint64ToArray(value, Reserve(CodedOutputStream::VarintSize64(value)));
}

void ProtoOutputStream::WriteTag(int fieldNumber, WireType type) { WriteVarint32(MakeTag(fieldNumber, type)); }
void ProtoOutputStream::WriteTag(std::uint32_t tag) { WriteVarint32(tag); }
void ProtoOutputStream::WriteRawTag(std::uint8_t b1) { *Reserve(1) = b1; }
// The bytes must be a tag already encoded as a varint: field 16 with wire type 0 is tag 128,
// written 80 01.
void ProtoOutputStream::WriteRawTag(std::uint8_t b1, std::uint8_t b2) {
  std::uint8_t* at = Reserve(2);
  at[0] = b1;
  at[1] = b2;
}

void ProtoOutputStream::WriteInt32(std::int32_t value) {
  // Widened with its sign, so a reader of 64 bits gets the same number; ProtoSize::Int32 counts
  // negatives the same way.
  WriteVarint64(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}
void ProtoOutputStream::WriteInt64(std::int64_t value) { WriteVarint64(static_cast<std::uint64_t>(value)); }
void ProtoOutputStream::WriteUInt32(std::uint32_t value) { WriteVarint32(value); }
void ProtoOutputStream::WriteUInt64(std::uint64_t value) { WriteVarint64(value); }
// -1 becomes 1 and takes one byte, where WriteInt32 would take ten.
void ProtoOutputStream::WriteSInt32(std::int32_t value) { WriteVarint32(WireFormatLite::ZigZagEncode32(value)); }
void ProtoOutputStream::WriteSInt64(std::int64_t value) { WriteVarint64(WireFormatLite::ZigZagEncode64(value)); }
void ProtoOutputStream::WriteFixed32(std::uint32_t value) {
  CodedOutputStream::WriteLittleEndian32ToArray(value, Reserve(4));
}
void ProtoOutputStream::WriteFixed64(std::uint64_t value) {
  CodedOutputStream::WriteLittleEndian64ToArray(value, Reserve(8));
}
void ProtoOutputStream::WriteSFixed32(std::int32_t value) { WriteFixed32(static_cast<std::uint32_t>(value)); }
void ProtoOutputStream::WriteSFixed64(std::int64_t value) { WriteFixed64(static_cast<std::uint64_t>(value)); }
void ProtoOutputStream::WriteFloat(float value) { WriteFixed32(WireFormatLite::EncodeFloat(value)); }
void ProtoOutputStream::WriteDouble(double value) { WriteFixed64(WireFormatLite::EncodeDouble(value)); }
void ProtoOutputStream::WriteBool(bool value) { WriteRawTag(value ? 1 : 0); }
void ProtoOutputStream::WriteEnum(std::int32_t value) { WriteInt32(value); }
void ProtoOutputStream::WriteString(std::string_view utf8) {
  WriteRawBytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()),
                true);
}
void ProtoOutputStream::WriteBytes(std::span<const std::uint8_t> bytes) { WriteRawBytes(bytes, true); }
// CalculateSize must give exactly what WriteTo writes, because a reader takes that many bytes as
// the nested message and reads the next tag right after them.
void ProtoOutputStream::WriteMessage(const IMessage& message) {
  WriteLength(message.CalculateSize());
  message.WriteTo(*this);
}
void ProtoOutputStream::WriteLength(std::int32_t length) {
  // Cast to unsigned, -1 would go out as a length of 4294967295.
  if (length < 0) throw ProtoError("a length cannot be negative: " + std::to_string(length));
  WriteVarint32(static_cast<std::uint32_t>(length));
}
void ProtoOutputStream::WriteRawBytes(std::span<const std::uint8_t> bytes) { WriteRawBytes(bytes, false); }

void ProtoOutputStream::WriteRawBytes(std::span<const std::uint8_t> bytes, bool withLength) {
  if (withLength) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
      throw ProtoError("a field of " + std::to_string(bytes.size()) + " bytes is too long");
    }
    WriteVarint32(static_cast<std::uint32_t>(bytes.size()));
  }
  // An empty field still has its length of 0 written above; its data pointer may be null, which
  // memcpy must not be given.
  if (bytes.empty()) return;
  std::memcpy(Reserve(bytes.size()), bytes.data(), bytes.size());
}

// Moves no bytes, as they are already in place; it only reports an overflow, which a growing
// stream does not have.
void ProtoOutputStream::Flush() const {
  if (overflowed_) {
    throw ProtoError("the message needs " + std::to_string(written_) + " bytes but only " +
                     std::to_string(capacity_) + " were given for it");
  }
}

// Moves the buffer out of the stream. A fixed stream has its bytes in the caller's span, so for it
// the result is empty.
std::vector<std::uint8_t> ProtoOutputStream::Take() {
  Flush();
  return std::move(growing_);
}

namespace ProtoSize {
// The wire type fills only the low three bits and does not change the size, so Varint stands for
// all: fields 1 to 15 take one byte, 16 to 2047 take two.
int Tag(int fieldNumber) { return static_cast<int>(CodedOutputStream::VarintSize32(MakeTag(fieldNumber, WireType::Varint))); }
int Int32(std::int32_t value) { return static_cast<int>(CodedOutputStream::VarintSize32SignExtended(value)); }
int Int64(std::int64_t value) { return static_cast<int>(CodedOutputStream::VarintSize64(static_cast<std::uint64_t>(value))); }
int UInt32(std::uint32_t value) { return static_cast<int>(CodedOutputStream::VarintSize32(value)); }
int UInt64(std::uint64_t value) { return static_cast<int>(CodedOutputStream::VarintSize64(value)); }
int SInt32(std::int32_t value) {
  return UInt32(WireFormatLite::ZigZagEncode32(value));
}
int SInt64(std::int64_t value) {
  return UInt64(WireFormatLite::ZigZagEncode64(value));
}
int Enum(std::int32_t value) { return Int32(value); }
int String(std::string_view utf8) { return Bytes(utf8.size()); }
int Bytes(std::size_t length) {
  // The length prefix takes up to five bytes, so this bound keeps the sum within an int. 200 bytes
  // give 2 + 200 = 202.
  if (length > static_cast<std::size_t>(INT32_MAX - 5)) throw ProtoError("a field of " + std::to_string(length) + " bytes is too long");
  return UInt32(static_cast<std::uint32_t>(length)) + static_cast<int>(length);
}
int Message(const IMessage& message) { return Length(message.CalculateSize()) + message.CalculateSize(); }
int Length(std::int32_t length) { return UInt32(static_cast<std::uint32_t>(length)); }
}  // namespace ProtoSize
