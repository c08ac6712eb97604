#include "platform/proto/ProtoOutputStream.h"

#include <google/protobuf/wire_format_lite.h>

#include <climits>
#include <cstring>

#include "platform/proto/IMessage.h"
#include "platform/proto/ProtoError.h"

using google::protobuf::io::CodedOutputStream;

ProtoOutputStream::ProtoOutputStream()
    : raw_(std::make_unique<google::protobuf::io::StringOutputStream>(&staging_)),
      coded_(std::make_unique<CodedOutputStream>(raw_.get())) {}

ProtoOutputStream::ProtoOutputStream(std::span<std::uint8_t> target)
    : raw_(std::make_unique<google::protobuf::io::ArrayOutputStream>(target.data(),
                                                                    static_cast<int>(target.size()))),
      coded_(std::make_unique<CodedOutputStream>(raw_.get())) {}

// The coded stream goes first: it hands its last bytes to the raw stream as it is destroyed.
ProtoOutputStream::~ProtoOutputStream() { coded_.reset(); }

void ProtoOutputStream::WriteTag(int fieldNumber, WireType type) { coded_->WriteTag(MakeTag(fieldNumber, type)); }
void ProtoOutputStream::WriteTag(std::uint32_t tag) { coded_->WriteTag(tag); }
void ProtoOutputStream::WriteRawTag(std::uint8_t b1) { coded_->WriteRaw(&b1, 1); }
void ProtoOutputStream::WriteRawTag(std::uint8_t b1, std::uint8_t b2) {
  const std::uint8_t raw[2] = {b1, b2};
  coded_->WriteRaw(raw, 2);
}

void ProtoOutputStream::WriteInt32(std::int32_t value) { coded_->WriteVarint32SignExtended(value); }
void ProtoOutputStream::WriteInt64(std::int64_t value) { coded_->WriteVarint64(static_cast<std::uint64_t>(value)); }
void ProtoOutputStream::WriteUInt32(std::uint32_t value) { coded_->WriteVarint32(value); }
void ProtoOutputStream::WriteUInt64(std::uint64_t value) { coded_->WriteVarint64(value); }
void ProtoOutputStream::WriteSInt32(std::int32_t value) {
  coded_->WriteVarint32(google::protobuf::internal::WireFormatLite::ZigZagEncode32(value));
}
void ProtoOutputStream::WriteSInt64(std::int64_t value) {
  coded_->WriteVarint64(google::protobuf::internal::WireFormatLite::ZigZagEncode64(value));
}
void ProtoOutputStream::WriteFixed32(std::uint32_t value) { coded_->WriteLittleEndian32(value); }
void ProtoOutputStream::WriteFixed64(std::uint64_t value) { coded_->WriteLittleEndian64(value); }
void ProtoOutputStream::WriteSFixed32(std::int32_t value) {
  coded_->WriteLittleEndian32(static_cast<std::uint32_t>(value));
}
void ProtoOutputStream::WriteSFixed64(std::int64_t value) {
  coded_->WriteLittleEndian64(static_cast<std::uint64_t>(value));
}
void ProtoOutputStream::WriteFloat(float value) {
  coded_->WriteLittleEndian32(google::protobuf::internal::WireFormatLite::EncodeFloat(value));
}
void ProtoOutputStream::WriteDouble(double value) {
  coded_->WriteLittleEndian64(google::protobuf::internal::WireFormatLite::EncodeDouble(value));
}
void ProtoOutputStream::WriteBool(bool value) { coded_->WriteVarint32(value ? 1 : 0); }
void ProtoOutputStream::WriteEnum(std::int32_t value) { coded_->WriteVarint32SignExtended(value); }
void ProtoOutputStream::WriteString(std::string_view utf8) {
  coded_->WriteVarint32(static_cast<std::uint32_t>(utf8.size()));
  coded_->WriteRaw(utf8.data(), static_cast<int>(utf8.size()));
}
void ProtoOutputStream::WriteBytes(std::span<const std::uint8_t> bytes) {
  coded_->WriteVarint32(static_cast<std::uint32_t>(bytes.size()));
  coded_->WriteRaw(bytes.data(), static_cast<int>(bytes.size()));
}
void ProtoOutputStream::WriteMessage(const IMessage& message) {
  WriteLength(message.CalculateSize());
  message.WriteTo(*this);
}
void ProtoOutputStream::WriteLength(std::int32_t length) {
  if (length < 0) throw ProtoError("a length cannot be negative: " + std::to_string(length));
  coded_->WriteVarint32(static_cast<std::uint32_t>(length));
}
void ProtoOutputStream::WriteRawBytes(std::span<const std::uint8_t> bytes) {
  coded_->WriteRaw(bytes.data(), static_cast<int>(bytes.size()));
}

void ProtoOutputStream::Flush() {
  coded_->Trim();
  if (coded_->HadError()) throw ProtoError("the message does not fit the space given for it");
}

std::vector<std::uint8_t> ProtoOutputStream::Take() {
  Flush();
  // Trim leaves the string sized to what was written.
  std::vector<std::uint8_t> out(staging_.begin(), staging_.end());
  return out;
}

namespace ProtoSize {
int Tag(int fieldNumber) { return static_cast<int>(CodedOutputStream::VarintSize32(MakeTag(fieldNumber, WireType::Varint))); }
int Int32(std::int32_t value) { return static_cast<int>(CodedOutputStream::VarintSize32SignExtended(value)); }
int Int64(std::int64_t value) { return static_cast<int>(CodedOutputStream::VarintSize64(static_cast<std::uint64_t>(value))); }
int UInt32(std::uint32_t value) { return static_cast<int>(CodedOutputStream::VarintSize32(value)); }
int UInt64(std::uint64_t value) { return static_cast<int>(CodedOutputStream::VarintSize64(value)); }
int SInt32(std::int32_t value) {
  return UInt32(google::protobuf::internal::WireFormatLite::ZigZagEncode32(value));
}
int SInt64(std::int64_t value) {
  return UInt64(google::protobuf::internal::WireFormatLite::ZigZagEncode64(value));
}
int Enum(std::int32_t value) { return Int32(value); }
int String(std::string_view utf8) { return Bytes(utf8.size()); }
int Bytes(std::size_t length) {
  if (length > static_cast<std::size_t>(INT32_MAX - 5)) throw ProtoError("a field of " + std::to_string(length) + " bytes is too long");
  return UInt32(static_cast<std::uint32_t>(length)) + static_cast<int>(length);
}
int Message(const IMessage& message) { return Length(message.CalculateSize()) + message.CalculateSize(); }
int Length(std::int32_t length) { return UInt32(static_cast<std::uint32_t>(length)); }
}  // namespace ProtoSize
