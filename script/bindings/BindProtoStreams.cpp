// The coded streams of the game connection's messages, for script messages: tags, every integer
// kind, zig-zag, fixed-width values, floats, doubles, booleans, strings, bytes, nested lengths and
// skipping unknown fields. 64-bit unsigned values travel as Lua integers with the same bits (a
// value above 2^63-1 reads as a negative integer; compare them with math.ult).
#include <cstdint>
#include <memory>

#include "platform/proto/ProtoError.h"
#include "platform/script/Bind.h"
#include "script/adapters/ScriptMessageArg.h"
#include "script/bindings/Bindings.h"

namespace {
using Out = ScriptOutputStream;
using In = ScriptInputStream;

// A view without a copy, valid only while b lives and keeps its size. The two callers use it
// within a single write.
std::span<const std::uint8_t> Span(const Bytes& b) { return {b.data.data(), b.data.size()}; }

// Makes a stream that owns its buffer through a shared pointer. ToBytes accepts only such owning
// streams.
Out NewOutput() { return Out{std::make_shared<ProtoOutputStream>(), nullptr, nullptr}; }
// Holds the input in a shared object, so it lasts as long as the script stream that reads from it.
In NewInput(const Bytes& bytes) { return In{std::make_shared<In::Owned>(bytes.data), nullptr, nullptr}; }

void WriteTag(Out& o, int fieldNumber, WireType type) {
  // The upper bound is 2^29 - 1. A tag is a 32-bit number whose low three bits hold the wire type,
  // which leaves 29 bits for the field number; 536870912 shifted left by three would be 2^32 and
  // no longer fit.
  if (fieldNumber < 1 || fieldNumber > 536870911) throw ArgumentOutOfRangeError("field number out of range");
  o.Get().WriteTag(fieldNumber, type);
}
// Takes a finished tag, such as MakeTag returns, in place of the field number and type.
void WriteRawTagValue(Out& o, std::uint32_t tag) { o.Get().WriteTag(tag); }
// Writes a tag whose encoded byte the script already knows: field 1, length-delimited, is 1 * 8 +
// 2 = 10.
void WriteRawTag1(Out& o, std::uint8_t b1) { o.Get().WriteRawTag(b1); }
// For tags of 128 and above, which need two bytes. Field 16, length-delimited, is 16 * 8 + 2 =
// 130, encoded as 0x82, 0x01.
void WriteRawTag2(Out& o, std::uint8_t b1, std::uint8_t b2) { o.Get().WriteRawTag(b1, b2); }
void WriteInt32(Out& o, std::int32_t v) { o.Get().WriteInt32(v); }
void WriteInt64(Out& o, std::int64_t v) { o.Get().WriteInt64(v); }
void WriteUInt32(Out& o, std::uint32_t v) { o.Get().WriteUInt32(v); }
// The cast keeps the bits, so -1 from Lua is written as 2^64 - 1.
void WriteUInt64(Out& o, std::int64_t v) { o.Get().WriteUInt64(static_cast<std::uint64_t>(v)); }
// Zig-zag maps small negative numbers to small codes (-1 becomes 1, 1 becomes 2), so a field
// written this way must be read with ReadSInt32 and not ReadInt32.
void WriteSInt32(Out& o, std::int32_t v) { o.Get().WriteSInt32(v); }
void WriteSInt64(Out& o, std::int64_t v) { o.Get().WriteSInt64(v); }
void WriteFixed32(Out& o, std::uint32_t v) { o.Get().WriteFixed32(v); }
// Keeps the bits in the same way as WriteUInt64.
void WriteFixed64(Out& o, std::int64_t v) { o.Get().WriteFixed64(static_cast<std::uint64_t>(v)); }
void WriteSFixed32(Out& o, std::int32_t v) { o.Get().WriteSFixed32(v); }
void WriteSFixed64(Out& o, std::int64_t v) { o.Get().WriteSFixed64(v); }
void WriteFloat(Out& o, float v) { o.Get().WriteFloat(v); }
void WriteDouble(Out& o, double v) { o.Get().WriteDouble(v); }
void WriteBool(Out& o, bool v) { o.Get().WriteBool(v); }
void WriteEnum(Out& o, std::int32_t v) { o.Get().WriteEnum(v); }
void WriteString(Out& o, const std::string& v) { o.Get().WriteString(v); }
void WriteBytes(Out& o, const Bytes& v) { o.Get().WriteBytes(Span(v)); }
void WriteMessage(Out& o, const ScriptMessageArg& m) {
  // A null message is reported as an error before it is dereferenced; ReadMessage and SizeMessage
  // make the same check.
  if (m.message == nullptr) throw NullReferenceError("WriteMessage needs a message");
  o.Get().WriteMessage(*m.message);
}
void WriteLength(Out& o, std::int32_t v) { o.Get().WriteLength(v); }
void WriteRawBytes(Out& o, const Bytes& v) { o.Get().WriteRawBytes(Span(v)); }
Bytes ToBytes(Out& o) {
  // A lent stream is one that C++ code passed to the script and still uses, so taking its bytes
  // would pull them from under that caller.
  if (!o.owned) throw InvalidCastError("a lent output stream belongs to its caller; its bytes cannot be taken");
  return Bytes{o.owned->Take()};
}
lua_Integer Written(const Out& o) { return static_cast<lua_Integer>(o.Get().Written()); }
// Has a name of its own so that it does not clash with the MakeTag it calls.
std::uint32_t MakeTagOf(int fieldNumber, WireType type) { return MakeTag(fieldNumber, type); }

std::uint32_t ReadTag(In& i) { return i.Get().ReadTag(); }
std::uint32_t LastTag(const In& i) { return i.Get().LastTag(); }
// Undoes the packing of a tag: 10 gives field number 1 here and LengthDelimited from WireTypeOf.
int FieldNumberOf(std::uint32_t tag) { return ProtoInputStream::FieldNumberOf(tag); }
WireType WireTypeOf(std::uint32_t tag) { return ProtoInputStream::WireTypeOf(tag); }
std::int32_t ReadInt32(In& i) { return i.Get().ReadInt32(); }
std::int64_t ReadInt64(In& i) { return i.Get().ReadInt64(); }
std::uint32_t ReadUInt32(In& i) { return i.Get().ReadUInt32(); }
// The reverse of the cast in WriteUInt64: 2^64 - 1 arrives in Lua as -1.
std::int64_t ReadUInt64(In& i) { return static_cast<std::int64_t>(i.Get().ReadUInt64()); }
std::int32_t ReadSInt32(In& i) { return i.Get().ReadSInt32(); }
std::int64_t ReadSInt64(In& i) { return i.Get().ReadSInt64(); }
std::uint32_t ReadFixed32(In& i) { return i.Get().ReadFixed32(); }
std::int64_t ReadFixed64(In& i) { return static_cast<std::int64_t>(i.Get().ReadFixed64()); }
std::int32_t ReadSFixed32(In& i) { return i.Get().ReadSFixed32(); }
std::int64_t ReadSFixed64(In& i) { return i.Get().ReadSFixed64(); }
float ReadFloat(In& i) { return i.Get().ReadFloat(); }
double ReadDouble(In& i) { return i.Get().ReadDouble(); }
bool ReadBool(In& i) { return i.Get().ReadBool(); }
std::int32_t ReadEnum(In& i) { return i.Get().ReadEnum(); }
std::string ReadString(In& i) { return i.Get().ReadString(); }
Bytes ReadBytes(In& i) { return Bytes{i.Get().ReadBytes()}; }
std::int32_t ReadLength(In& i) { return i.Get().ReadLength(); }
// Fills a message that the script already has; it does not create one.
void ReadMessage(In& i, const ScriptMessageArg& m) {
  if (m.message == nullptr) throw NullReferenceError("ReadMessage needs a message");
  i.Get().ReadMessage(*m.message);
}
// Confines reading to the next length bytes, for a nested message decoded by hand after
// ReadLength. The result is the limit that was in force before; keep it and hand it to PopLimit,
// or the outer message loses its own end.
int PushLimit(In& i, std::int32_t length) { return i.Get().PushLimit(length); }
void PopLimit(In& i, int previous) { i.Get().PopLimit(previous); }
// Works from the last tag read, so ReadTag must come first. Script calls it for field numbers it
// does not know.
void SkipLastField(In& i) { i.Get().SkipLastField(); }
bool IsAtEnd(In& i) { return i.Get().IsAtEnd(); }
int Position(const In& i) { return i.Get().Position(); }

// The wire type is not needed, since it fills the low three bits whatever it is. Field 15 gives a
// tag of at most 127, one byte; field 16 starts at 128 and takes two.
int SizeTag(int fieldNumber) { return ProtoSize::Tag(fieldNumber); }
int SizeInt32(std::int32_t v) { return ProtoSize::Int32(v); }
int SizeInt64(std::int64_t v) { return ProtoSize::Int64(v); }
int SizeUInt32(std::uint32_t v) { return ProtoSize::UInt32(v); }
// Uses the same cast as WriteUInt64, so the computed size matches what is written: -1 counts as
// 2^64 - 1 and takes ten bytes.
int SizeUInt64(std::int64_t v) { return ProtoSize::UInt64(static_cast<std::uint64_t>(v)); }
// Differs from SizeInt32 for negative values: -1 takes one byte in zig-zag form but ten as a plain
// int32.
int SizeSInt32(std::int32_t v) { return ProtoSize::SInt32(v); }
int SizeSInt64(std::int64_t v) { return ProtoSize::SInt64(v); }
// Takes no value, because the width is the same for every number: four bytes here, eight for
// Fixed64.
int SizeFixed32() { return ProtoSize::Fixed32(); }
int SizeFixed64() { return ProtoSize::Fixed64(); }
int SizeFloat() { return ProtoSize::Float(); }
int SizeDouble() { return ProtoSize::Double(); }
int SizeBool() { return ProtoSize::Bool(); }
int SizeEnum(std::int32_t v) { return ProtoSize::Enum(v); }
int SizeString(const std::string& v) { return ProtoSize::String(v); }
int SizeBytes(const Bytes& v) { return ProtoSize::Bytes(v.data.size()); }
int SizeMessage(const ScriptMessageArg& m) {
  if (m.message == nullptr) throw NullReferenceError("ProtoSize.Message needs a message");
  return ProtoSize::Message(*m.message);
}
// The size of a length prefix alone, without the content: 127 takes one byte, 128 takes two.
int SizeLength(std::int32_t v) { return ProtoSize::Length(v); }
}  // namespace

void BindProtoStreams() {
  ScriptEnum<WireType>("WireType")
      .Value("Varint", WireType::Varint)
      .Value("Fixed64", WireType::Fixed64)
      .Value("LengthDelimited", WireType::LengthDelimited)
      .Value("StartGroup", WireType::StartGroup)
      .Value("EndGroup", WireType::EndGroup)
      .Value("Fixed32", WireType::Fixed32);
  ScriptBinding<ScriptOutputStream>()
      .Summary("the output coded stream a message writes itself to (ProtoOutputStream.new() grows a buffer)")
      .Static<&NewOutput>("new")
      .Doc("a stream over a new growing buffer")
      .Static<&MakeTagOf>("MakeTag")
      .Doc("the tag of field `fieldNumber` with wire type `type`", {"fieldNumber", "type"})
      .Method<&WriteTag>("WriteTag")
      .Doc("writes the tag of field `fieldNumber` (1 to 536870911) with wire type `type`", {"fieldNumber", "type"})
      .Method<&WriteRawTagValue>("WriteTag")
      .Doc("writes an already made tag as a varint", {"tag"})
      .Method<&WriteRawTag1>("WriteRawTag")
      .Doc("writes a one-byte tag as it is", {"b1"})
      .Method<&WriteRawTag2>("WriteRawTag")
      .Doc("writes a two-byte tag as it is, `b1` first", {"b1", "b2"})
      .Method<&WriteInt32>("WriteInt32")
      .Doc("writes an int32 varint (a negative value takes ten bytes)", {"value"})
      .Method<&WriteInt64>("WriteInt64")
      .Doc("writes an int64 varint", {"value"})
      .Method<&WriteUInt32>("WriteUInt32")
      .Doc("writes a uint32 varint", {"value"})
      .Method<&WriteUInt64>("WriteUInt64")
      .Doc("writes a uint64 varint; the integer's bits are taken as unsigned", {"value"})
      .Method<&WriteSInt32>("WriteSInt32")
      .Doc("writes a zig-zag sint32 varint", {"value"})
      .Method<&WriteSInt64>("WriteSInt64")
      .Doc("writes a zig-zag sint64 varint", {"value"})
      .Method<&WriteFixed32>("WriteFixed32")
      .Doc("writes four little-endian bytes", {"value"})
      .Method<&WriteFixed64>("WriteFixed64")
      .Doc("writes eight little-endian bytes; the integer's bits are taken as unsigned", {"value"})
      .Method<&WriteSFixed32>("WriteSFixed32")
      .Doc("writes a signed value as four little-endian bytes", {"value"})
      .Method<&WriteSFixed64>("WriteSFixed64")
      .Doc("writes a signed value as eight little-endian bytes", {"value"})
      .Method<&WriteFloat>("WriteFloat")
      .Doc("writes a float as four little-endian bytes", {"value"})
      .Method<&WriteDouble>("WriteDouble")
      .Doc("writes a double as eight little-endian bytes", {"value"})
      .Method<&WriteBool>("WriteBool")
      .Doc("writes a boolean as a one-byte varint", {"value"})
      .Method<&WriteEnum>("WriteEnum")
      .Doc("writes an enum value as an int32 varint", {"value"})
      .Method<&WriteString>("WriteString")
      .Doc("writes a UTF-8 string, its byte length first", {"utf8"})
      .Method<&WriteBytes>("WriteBytes")
      .Doc("writes bytes, their length first", {"bytes"})
      .Method<&WriteMessage>("WriteMessage")
      .Doc("writes a nested message: its size, then its fields (an error for nil)", {"message"})
      .Method<&WriteLength>("WriteLength")
      .Doc("writes a length as a varint (an error when negative)", {"length"})
      .Method<&WriteRawBytes>("WriteRawBytes")
      .Doc("writes bytes as they are, with no length", {"bytes"})
      .Method<&ToBytes>("ToBytes")
      .Doc("takes the bytes written; an error for a stream lent by its caller")
      .Property<&Written>("Written")
      .Doc("bytes written through this stream so far");
  ScriptBinding<ScriptInputStream>()
      .Summary("the input coded stream a message merges itself from (ProtoInputStream.new(bytes))")
      .Static<&NewInput>("new")
      .Doc("a stream reading from a copy of `bytes`", {"bytes"})
      .Static<&FieldNumberOf>("FieldNumberOf")
      .Doc("the field number of `tag`", {"tag"})
      .Static<&WireTypeOf>("WireTypeOf")
      .Doc("the wire type of `tag`", {"tag"})
      .Method<&ReadTag>("ReadTag")
      .Doc("the next tag, or 0 at the end of the input or of the current limit")
      .Property<&LastTag>("LastTag")
      .Doc("the tag read last")
      .Method<&ReadInt32>("ReadInt32")
      .Doc("reads an int32 varint")
      .Method<&ReadInt64>("ReadInt64")
      .Doc("reads an int64 varint")
      .Method<&ReadUInt32>("ReadUInt32")
      .Doc("reads a uint32 varint")
      .Method<&ReadUInt64>("ReadUInt64")
      .Doc("reads a uint64 varint into an integer with the same bits")
      .Method<&ReadSInt32>("ReadSInt32")
      .Doc("reads a zig-zag sint32 varint")
      .Method<&ReadSInt64>("ReadSInt64")
      .Doc("reads a zig-zag sint64 varint")
      .Method<&ReadFixed32>("ReadFixed32")
      .Doc("reads four little-endian bytes as an unsigned value")
      .Method<&ReadFixed64>("ReadFixed64")
      .Doc("reads eight little-endian bytes into an integer with the same bits")
      .Method<&ReadSFixed32>("ReadSFixed32")
      .Doc("reads four little-endian bytes as a signed value")
      .Method<&ReadSFixed64>("ReadSFixed64")
      .Doc("reads eight little-endian bytes as a signed value")
      .Method<&ReadFloat>("ReadFloat")
      .Doc("reads a float from four little-endian bytes")
      .Method<&ReadDouble>("ReadDouble")
      .Doc("reads a double from eight little-endian bytes")
      .Method<&ReadBool>("ReadBool")
      .Doc("reads a boolean varint")
      .Method<&ReadEnum>("ReadEnum")
      .Doc("reads an enum value as an int32 varint")
      .Method<&ReadString>("ReadString")
      .Doc("reads a length-prefixed UTF-8 string")
      .Method<&ReadBytes>("ReadBytes")
      .Doc("reads length-prefixed bytes")
      .Method<&ReadLength>("ReadLength")
      .Doc("reads a length; an error when negative or past the end of the input")
      .Method<&ReadMessage>("ReadMessage")
      .Doc("reads a length and merges `message` from exactly that many bytes (an error for nil)", {"message"})
      .Method<&PushLimit>("PushLimit")
      .Doc("ends the input `length` bytes from here until PopLimit; returns the limit to restore", {"length"})
      .Method<&PopLimit>("PopLimit")
      .Doc("restores the limit PushLimit returned", {"previous"})
      .Method<&SkipLastField>("SkipLastField")
      .Doc("skips the value of the tag read last, whatever its wire type (groups included)")
      .Method<&IsAtEnd>("IsAtEnd")
      .Doc("whether nothing is left before the end of the input or of the current limit")
      .Property<&Position>("Position")
      .Doc("bytes read so far");
  ScriptBinding<ProtoOutputStream>("ProtoSize")
      .Summary("encoded sizes, for CalculateSize")
      .Static<&SizeTag>("Tag")
      .Doc("bytes the tag of field `fieldNumber` takes", {"fieldNumber"})
      .Static<&SizeInt32>("Int32")
      .Doc("bytes an int32 varint takes (ten for a negative value)", {"value"})
      .Static<&SizeInt64>("Int64")
      .Doc("bytes an int64 varint takes", {"value"})
      .Static<&SizeUInt32>("UInt32")
      .Doc("bytes a uint32 varint takes", {"value"})
      .Static<&SizeUInt64>("UInt64")
      .Doc("bytes a uint64 varint takes; the integer's bits are taken as unsigned", {"value"})
      .Static<&SizeSInt32>("SInt32")
      .Doc("bytes a zig-zag sint32 varint takes", {"value"})
      .Static<&SizeSInt64>("SInt64")
      .Doc("bytes a zig-zag sint64 varint takes", {"value"})
      .Static<&SizeFixed32>("Fixed32")
      .Doc("bytes a fixed32 takes (4)")
      .Static<&SizeFixed64>("Fixed64")
      .Doc("bytes a fixed64 takes (8)")
      .Static<&SizeFloat>("Float")
      .Doc("bytes a float takes (4)")
      .Static<&SizeDouble>("Double")
      .Doc("bytes a double takes (8)")
      .Static<&SizeBool>("Bool")
      .Doc("bytes a boolean takes (1)")
      .Static<&SizeEnum>("Enum")
      .Doc("bytes an enum value takes as an int32 varint", {"value"})
      .Static<&SizeString>("String")
      .Doc("bytes a UTF-8 string takes with its length", {"utf8"})
      .Static<&SizeBytes>("Bytes")
      .Doc("bytes `bytes` take with their length", {"bytes"})
      .Static<&SizeMessage>("Message")
      .Doc("bytes a nested message takes with its length (an error for nil)", {"message"})
      .Static<&SizeLength>("Length")
      .Doc("bytes a length varint takes", {"length"});
}
