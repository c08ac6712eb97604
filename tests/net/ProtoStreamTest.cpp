// The coded stream wrappers: every kind of value against its proto3 bytes, nested lengths,
// skipping unknown fields, and malformed input; the heartbeat classes against protoc's code.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "UserheartV2.pb.h"
#include "net/UserheartV2.h"
#include "platform/proto/IMessage.h"
#include "platform/proto/ProtoError.h"

namespace {

using ByteVector = std::vector<std::uint8_t>;

// Collects what one callback writes: the stream is built without a target of its own, and Take
// hands over the bytes once the callback has returned.
template <class F>
ByteVector Written(F write) {
  ProtoOutputStream out;
  write(out);
  return out.Take();
}

// Each row is checked in both directions against literal bytes. A plain round trip would not do,
// because a writer and a reader sharing the same mistake would still agree with each other.
TEST(ProtoStreamTest, EachKindWritesItsProto3BytesAndReadsBack) {
  struct Row {
    const char* name;
    std::function<void(ProtoOutputStream&)> write;
    ByteVector bytes;
    std::function<bool(ProtoInputStream&)> readsBack;
  };
  // Varints carry seven bits per byte, lowest group first, with the top bit set on all but the
  // last byte. So 1000 gives 0xE8 (low bits 0x68 plus 0x80) and then 1000 >> 7 = 7. A negative
  // int32 is sign-extended to 64 bits first, hence ten bytes for -1. A tag is the field number
  // shifted left by three plus the wire type: 300 << 3 = 2400, which encodes as 0xE0 0x12.
  const std::vector<Row> rows = {
      {"int32 -1 takes ten bytes", [](auto& o) { o.WriteInt32(-1); },
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, [](auto& i) { return i.ReadInt32() == -1; }},
      {"int64 1000", [](auto& o) { o.WriteInt64(1000); }, {0xE8, 0x07}, [](auto& i) { return i.ReadInt64() == 1000; }},
      {"uint32 max", [](auto& o) { o.WriteUInt32(0xFFFFFFFFu); }, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F},
       [](auto& i) { return i.ReadUInt32() == 0xFFFFFFFFu; }},
      {"uint64 2^63", [](auto& o) { o.WriteUInt64(1ull << 63); },
       {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, [](auto& i) { return i.ReadUInt64() == 1ull << 63; }},
      {"sint32 -1 zig-zags to 1", [](auto& o) { o.WriteSInt32(-1); }, {0x01}, [](auto& i) { return i.ReadSInt32() == -1; }},
      {"sint64 min", [](auto& o) { o.WriteSInt64(std::numeric_limits<std::int64_t>::min()); },
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
       [](auto& i) { return i.ReadSInt64() == std::numeric_limits<std::int64_t>::min(); }},
      {"fixed32", [](auto& o) { o.WriteFixed32(0x01020304u); }, {0x04, 0x03, 0x02, 0x01},
       [](auto& i) { return i.ReadFixed32() == 0x01020304u; }},
      {"sfixed64 -2", [](auto& o) { o.WriteSFixed64(-2); }, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       [](auto& i) { return i.ReadSFixed64() == -2; }},
      {"sfixed32 -2", [](auto& o) { o.WriteSFixed32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF},
       [](auto& i) { return i.ReadSFixed32() == -2; }},
      {"fixed64", [](auto& o) { o.WriteFixed64(1); }, {1, 0, 0, 0, 0, 0, 0, 0}, [](auto& i) { return i.ReadFixed64() == 1; }},
      {"float 1.5", [](auto& o) { o.WriteFloat(1.5f); }, {0x00, 0x00, 0xC0, 0x3F}, [](auto& i) { return i.ReadFloat() == 1.5f; }},
      {"double -0.25", [](auto& o) { o.WriteDouble(-0.25); }, {0, 0, 0, 0, 0, 0, 0xD0, 0xBF},
       [](auto& i) { return i.ReadDouble() == -0.25; }},
      {"bool", [](auto& o) { o.WriteBool(true); }, {0x01}, [](auto& i) { return i.ReadBool(); }},
      {"enum", [](auto& o) { o.WriteEnum(3); }, {0x03}, [](auto& i) { return i.ReadEnum() == 3; }},
      {"string in UTF-8", [](auto& o) { o.WriteString("心跳"); }, {0x06, 0xE5, 0xBF, 0x83, 0xE8, 0xB7, 0xB3},
       [](auto& i) { return i.ReadString() == "心跳"; }},
      {"bytes", [](auto& o) { o.WriteBytes(ByteVector{0, 0xFF}); }, {0x02, 0x00, 0xFF},
       [](auto& i) { return i.ReadBytes() == ByteVector{0, 0xFF}; }},
      {"tag of field 2, length-delimited", [](auto& o) { o.WriteTag(2, WireType::LengthDelimited); }, {0x12},
       [](auto& i) { return i.ReadTag() == 0x12u && ProtoInputStream::FieldNumberOf(0x12) == 2; }},
      {"tag of field 300", [](auto& o) { o.WriteTag(300, WireType::Varint); }, {0xE0, 0x12},
       [](auto& i) { return ProtoInputStream::FieldNumberOf(i.ReadTag()) == 300; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Written(row.write), row.bytes);
    // Reads the expected bytes, not the ones just written, so a writer fault cannot spill over
    // into the reader's result.
    ProtoInputStream in(row.bytes);
    EXPECT_TRUE(row.readsBack(in));
    // Catches a reader that returns the right value but consumes too little, such as one that
    // stops an int32 of -1 after five of its ten bytes.
    EXPECT_TRUE(in.IsAtEnd());
  }
  // The size functions have to agree with the bytes in the table above. The string's 7 is one
  // length byte plus two characters of three UTF-8 bytes each, so String counts the length prefix
  // but not the tag.
  EXPECT_EQ(ProtoSize::Int32(-1), 10);
  EXPECT_EQ(ProtoSize::SInt64(-1), 1);
  EXPECT_EQ(ProtoSize::String("心跳"), 7);
  EXPECT_EQ(ProtoSize::Tag(300), 2);
}

// A message with a nested message and a string, written and read through the interface.
struct Inner final : IMessage {
  std::int64_t value = 0;
  void WriteTo(ProtoOutputStream& o) const override {
    // Zero is the proto3 default and is left off the wire. CalculateSize makes the same test, and
    // the two must stay in step or the announced length would differ from the bytes written.
    if (value != 0) {
      o.WriteTag(1, WireType::Varint);
      o.WriteSInt64(value);
    }
  }
  // The 1 is the tag of field 1, the single byte 0x08. For -5 the value zig-zags to 9 and takes
  // one more byte, so the size is 2.
  int CalculateSize() const override { return value != 0 ? 1 + ProtoSize::SInt64(value) : 0; }
  void MergeFrom(ProtoInputStream& in) override {
    // A tag of 0 ends the loop, which is how the end of the input shows. A field that never
    // appears leaves the member as it was, since this merges and does not reset.
    while (const std::uint32_t tag = in.ReadTag()) {
      // The whole tag is compared, number and wire type together, so field 1 arriving with another
      // wire type goes to the skip branch instead of being misread as a varint.
      if (tag == MakeTag(1, WireType::Varint)) {
        value = in.ReadSInt64();
      } else {
        // The payload has to be consumed here, otherwise its first byte would be taken for the
        // next tag.
        in.SkipLastField();
      }
    }
  }
};

// Unlike Inner, this writes both fields whatever they hold, so its size needs no conditions. An
// empty name still costs a tag and a length byte of 0.
struct Outer final : IMessage {
  Inner inner;
  std::string name;
  using IMessage::MergeFrom;
  void WriteTo(ProtoOutputStream& o) const override {
    o.WriteTag(1, WireType::LengthDelimited);
    o.WriteMessage(inner);
    o.WriteTag(2, WireType::LengthDelimited);
    o.WriteString(name);
  }
  // The 2 stands for the two one-byte tags, 0x0A and 0x12. With an inner value of -5 and the name
  // "ab" the sum is 2 + 3 + 3 = 8, where each 3 is a length byte and two bytes of content.
  int CalculateSize() const override { return 2 + ProtoSize::Message(inner) + ProtoSize::String(name); }
  void MergeFrom(ProtoInputStream& in) override {
    while (const std::uint32_t tag = in.ReadTag()) {
      if (tag == MakeTag(1, WireType::LengthDelimited)) {
        in.ReadMessage(inner);
      } else if (tag == MakeTag(2, WireType::LengthDelimited)) {
        name = in.ReadString();
      } else {
        in.SkipLastField();
      }
    }
  }
};

TEST(ProtoStreamTest, NestedMessagesKeepTheirLength) {
  Outer outer;
  outer.inner.value = -5;
  outer.name = "ab";
  const ByteVector bytes = outer.ToByteArray();
  // Read as field 1 with length 2, holding tag 0x08 and the zig-zag value 9 (2 x 5 - 1 for -5),
  // then field 2 with length 2 and the text.
  EXPECT_EQ(bytes, (ByteVector{0x0A, 0x02, 0x08, 0x09, 0x12, 0x02, 'a', 'b'}));
  Outer back;
  // This overload comes from IMessage. It is visible on Outer only through the using-declaration
  // there, because the override of MergeFrom would otherwise hide it.
  back.MergeFrom(std::span<const std::uint8_t>(bytes));
  EXPECT_EQ(back.inner.value, -5);
  EXPECT_EQ(back.name, "ab");
}

// Field 1 comes last on purpose: if skipping any earlier field consumed one byte too many or too
// few, the reader would be out of step and would miss it. The group also holds a tag 0x08 of its
// own, which belongs to the group and has to be skipped with it.
TEST(ProtoStreamTest, UnknownFieldsOfEveryWireTypeAreSkipped) {
  // field 9 varint, 10 fixed64, 11 bytes, 12 group holding a varint, 13 fixed32, then field 1.
  const ByteVector bytes = {0x48, 0x96, 0x01, 0x51, 1, 2, 3, 4, 5, 6, 7, 8, 0x5A, 0x02, 0xAA, 0xBB,
                            0x63, 0x08, 0x01, 0x64, 0x6D, 1, 2, 3, 4, 0x08, 0x2A};
  Inner inner;
  ProtoInputStream in(bytes);
  inner.MergeFrom(in);
  EXPECT_EQ(inner.value, 21);  // zig-zag 0x2A
}

// The rows go through Outer, whose loop stops at a tag of 0. A literal zero tag in the data must
// therefore throw, or it would pass for a normal end of input. The first row reaches the varint by
// way of the skip branch, since Outer expects field 1 to be length-delimited.
TEST(ProtoStreamTest, MalformedInputIsAProtoError) {
  const std::vector<std::pair<const char*, ByteVector>> rows = {
      {"truncated varint", {0x08, 0x80}},
      {"length past the end", {0x5A, 0x05, 0x01}},
      {"field number 0", {0x00, 0x01}},
      {"an end-group never started", {0x0C}},
      {"wire type 7", {0x0F}},
      {"nested length past its parent", {0x0A, 0x05, 0x08}},
  };
  for (const auto& [name, bytes] : rows) {
    SCOPED_TRACE(name);
    Outer outer;
    EXPECT_THROW(outer.MergeFrom(std::span<const std::uint8_t>(bytes)), ProtoError);
  }
  // A fixed target that is too small.
  std::uint8_t small[1];
  ProtoOutputStream out{std::span<std::uint8_t>(small)};
  // 1000 needs two bytes and the target has one. The write stands outside the expectation, so the
  // error is required to surface at Flush; a throw from this line would fail the test.
  out.WriteInt64(1000);
  EXPECT_THROW(out.Flush(), ProtoError);
}

TEST(HeartbeatMessageTest, TheExamplesOfTheWire) {
  UserheartV2::ReqHeart request;
  request.SetClientTime(37);
  EXPECT_EQ(request.ToByteArray(), (ByteVector{0x08, 0x25}));
  EXPECT_EQ(request.CalculateSize(), 2);
  // Setting the default value empties the message completely, tag included.
  request.SetClientTime(0);
  EXPECT_TRUE(request.ToByteArray().empty());
  // One tag byte plus the ten bytes of a negative varint: these fields are plain int64, not
  // zig-zag.
  request.SetClientTime(-1);
  EXPECT_EQ(request.CalculateSize(), 11);

  const auto both = UserheartV2::ResHeart::Parser().ParseFrom(ByteVector{0x08, 0xE8, 0x07, 0x10, 0x25});
  EXPECT_EQ(both.NowTime(), 1000);
  EXPECT_EQ(both.ClientTime(), 37);
  // Only field 2 is present, so the time in field 1 must read as 0.
  const auto one = UserheartV2::ResHeart::Parser().ParseFrom(ByteVector{0x10, 0x25});
  EXPECT_EQ(one.NowTime(), 0);
  EXPECT_EQ(one.ClientTime(), 37);
  // Field 3 ignored; a repeated field keeps the last value.
  const auto extra = UserheartV2::ResHeart::Parser().ParseFrom(ByteVector{0x08, 0x01, 0x18, 0x05, 0x08, 0x02});
  EXPECT_EQ(extra.NowTime(), 2);
  EXPECT_EQ(UserheartV2::ReqHeart::ClientTimeFieldNumber, 1);
  EXPECT_EQ(UserheartV2::ResHeart::NowTimeFieldNumber, 1);
  EXPECT_EQ(UserheartV2::ResHeart::ClientTimeFieldNumber, 2);
}

TEST(HeartbeatMessageTest, BytesMatchProtocsCodeBothWays) {
  // A fixed seed gives the same values on each run, so a failing pair can be reproduced.
  std::mt19937_64 random(20261223);
  // The positive pairs sit on either side of a length change: 127 fits one byte and 128 needs two,
  // 16383 fits two and 16384 needs three.
  std::vector<std::int64_t> values = {0, 1, -1, 127, 128, 16383, 16384, std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::min()};
  // The random shift of 0 to 63 bits spreads the values over short and long encodings. Unshifted
  // 64-bit numbers would nearly all take nine or ten bytes.
  for (int i = 0; i < 200; ++i) values.push_back(static_cast<std::int64_t>(random() >> (random() % 64)));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::int64_t a = values[i];
    // Pairs each value with a different position in the list: index 0 goes with 3, index 1 with
    // 10. The list has 209 entries, which share no factor with 7, so each entry also serves once
    // as the second field.
    const std::int64_t b = values[(i * 7 + 3) % values.size()];
    SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(b));

    UserheartV2::ResHeart ours;
    ours.SetNowTime(a);
    ours.SetClientTime(b);
    userheart_wire::ResHeart theirs;
    theirs.set_nowtime(a);
    theirs.set_clienttime(b);
    const std::string reference = theirs.SerializeAsString();
    const ByteVector bytes = ours.ToByteArray();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), reference);
    EXPECT_EQ(ours.CalculateSize(), static_cast<int>(theirs.ByteSizeLong()));
    const ByteVector referenceBytes(reference.begin(), reference.end());
    // The opposite direction: bytes produced by protoc's class are parsed by ours and compared as
    // a whole message.
    EXPECT_EQ(UserheartV2::ResHeart::Parser().ParseFrom(referenceBytes), ours);

    UserheartV2::ReqHeart request;
    request.SetClientTime(a);
    userheart_wire::ReqHeart theirRequest;
    const ByteVector requestBytes = request.ToByteArray();
    ASSERT_TRUE(theirRequest.ParseFromString(std::string(requestBytes.begin(), requestBytes.end())));
    EXPECT_EQ(theirRequest.clienttime(), a);
  }
}

}  // namespace
