// The ring buffer's growing rule and the frame decoder on their own: every split of a byte
// stream, the length field's edge values, and the encoder's bytes.
#include <gtest/gtest.h>

#include <random>

#include "net/CCircularBuffer.h"
#include "net/NetFrame.h"
#include "net/UserheartV2.h"
#include "platform/core/Errors.h"
#include "tests/support/NetTestSupport.h"

namespace nettest {
namespace {

using Buffer = CCircularBuffer<std::uint8_t>;

// The output is sized from Size() first, so the single Get empties the buffer and the result shows
// the logical order of the bytes, wherever they lay in the ring.
std::vector<std::uint8_t> TakeAll(Buffer& b) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(b.Size()));
  b.Get(std::span<std::uint8_t>(out));
  return out;
}

TEST(CCircularBufferTest, GrowsToTwiceWhatIsNeededAndKeepsOrderAcrossTheWrap) {
  Buffer b(8, true);
  const std::vector<std::uint8_t> six = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(b.Put(six, 0, 6), 6);
  std::uint8_t out[4];
  EXPECT_EQ(b.Get(std::span<std::uint8_t>(out, 4)), 4);  // head at 4, two held
  EXPECT_EQ(b.Put(six, 0, 5), 5);                          // wraps: 7 held, capacity still 8
  EXPECT_EQ(b.Capacity(), 8);
  // Seven are held and three more arrive, so 10 are needed and the new capacity is 20, not twice
  // the old one.
  EXPECT_EQ(b.Put(six, 0, 3), 3);  // 10 > 8: grows to 2 × 10
  EXPECT_EQ(b.Capacity(), 20);
  EXPECT_EQ(b.Size(), 10);
  // The expected order is 5, 6 left from the first Put, then 1 to 5 from the second and 1 to 3
  // from the third, so growing must unroll the wrapped contents oldest first.
  EXPECT_EQ(TakeAll(b), (std::vector<std::uint8_t>{5, 6, 1, 2, 3, 4, 5, 1, 2, 3}));
  b.SetCapacity(20);  // same value: nothing
  EXPECT_EQ(b.Capacity(), 20);
}

TEST(CCircularBufferTest, WithoutOverflowTheSurplusIsDropped) {
  Buffer b(4, false);
  const std::vector<std::uint8_t> six = {1, 2, 3, 4, 5, 6};
  // Offset 1 and count 5 offer 2 to 6. Only four fit, so 6 is lost, and the return value counts
  // what was stored, not what was offered.
  EXPECT_EQ(b.Put(six, 1, 5), 4);
  EXPECT_EQ(b.Capacity(), 4);
  EXPECT_EQ(TakeAll(b), (std::vector<std::uint8_t>{2, 3, 4, 5}));
}

TEST(CCircularBufferTest, BadArgumentsAreRefused) {
  EXPECT_THROW(Buffer(-1, true), ArgumentOutOfRangeError);
  Buffer b(4, true);
  const std::vector<std::uint8_t> three = {1, 2, 3};
  b.Put(three, 0, 3);
  std::uint8_t peek[4];
  EXPECT_THROW(b.CopyTo(peek, 4), ArgumentOutOfRangeError);
  b.CopyTo(peek, 3);
  EXPECT_EQ(b.Size(), 3);  // a peek removes nothing
  // Three bytes are held, so a capacity of 2 could not keep them.
  EXPECT_THROW(b.SetCapacity(2), ArgumentOutOfRangeError);
  // Offset 2 plus count 2 reaches index 4 of a three-byte source.
  EXPECT_THROW(b.Put(three, 2, 2), ArgumentOutOfRangeError);
  b.Clear();
  EXPECT_EQ(b.Size(), 0);
  EXPECT_EQ(b.Capacity(), 4);
}

// Gathers frames in the order they are handed over. A test keeps one across several Decode calls,
// so its count is cumulative.
struct Decoded {
  std::vector<NetMessage_Byte> frames;
  void operator()(NetMessage_Byte&& m) { frames.push_back(std::move(m)); }
};

// The lambda holds the collector by reference, so frames land in the caller's object and not in a
// copy.
void Decode(Buffer& cache, Decoded& out, std::uint32_t cap = NetFrame::DEFAULT_MAX_FRAME) {
  NetFrame::DecodeMessage(cache, cap, [&out](NetMessage_Byte&& m) { out(std::move(m)); });
}

TEST(FrameDecoderTest, EverySplitOfAStreamGivesTheSameFramesInOrder) {
  // The four frames take 13, 10, 50 and 11 bytes, 84 in all.
  const std::vector<std::uint8_t> stream =
      Concat({Frame(1, Bytes("one")), Frame(2, {}), Frame(-3, std::vector<std::uint8_t>(40, 9)), Frame(4, Bytes("x"))});
  // Every two cut points: three reads of every possible length.
  for (std::size_t i = 0; i <= stream.size(); ++i) {
    for (std::size_t j = i; j <= stream.size(); ++j) {
      // Sixteen bytes cannot hold the 50-byte third frame, so the buffer has to grow along the
      // way.
      Buffer cache(16, true);
      Decoded out;
      const std::size_t cuts[] = {0, i, j, stream.size()};
      for (int k = 0; k < 3; ++k) {
        cache.Put(stream, static_cast<int>(cuts[k]), static_cast<int>(cuts[k + 1] - cuts[k]));
        Decode(cache, out);
      }
      // Fatal on purpose: the lines below index the frames and must not run on a short list.
      ASSERT_EQ(out.frames.size(), 4u) << i << "," << j;
      EXPECT_EQ(out.frames[0].messageData, Bytes("one"));
      EXPECT_EQ(out.frames[0].messageSeq, 0x1234);
      EXPECT_TRUE(out.frames[1].messageData.empty());
      EXPECT_EQ(out.frames[2].messageID, -3);
      EXPECT_EQ(out.frames[3].messageID, 4);
      EXPECT_EQ(cache.Size(), 0);
    }
  }
}

TEST(FrameDecoderTest, AFrameIsDecodedOnItsLastByteAndNotBefore) {
  const auto frame = Frame(77, Bytes("body"));
  Buffer cache(16384, true);
  Decoded out;
  for (std::size_t k = 0; k < frame.size(); ++k) {
    cache.Put(frame, static_cast<int>(k), 1);
    Decode(cache, out);
    EXPECT_EQ(out.frames.size(), k + 1 == frame.size() ? 1u : 0u) << "after byte " << k;
  }
}

// The frame is 50010 bytes and arrives as three pieces of 16384 and one of 858. The undecoded
// pieces stay in the buffer, so the second one already exceeds its starting capacity.
TEST(FrameDecoderTest, ALargeFrameGrowsTheBuffer) {
  std::vector<std::uint8_t> body(50000);
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i);
  const auto frame = Frame(8, body);
  Buffer cache(16384, true);
  Decoded out;
  for (std::size_t at = 0; at < frame.size(); at += 16384) {
    const int n = static_cast<int>(std::min<std::size_t>(16384, frame.size() - at));
    cache.Put(frame, static_cast<int>(at), n);
    Decode(cache, out);
  }
  EXPECT_GT(cache.Capacity(), 16384);
  ASSERT_EQ(out.frames.size(), 1u);
  EXPECT_EQ(out.frames[0].messageData, body);
}

TEST(FrameDecoderTest, LengthFieldEdges) {
  struct Row {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t frames;   // decoded before the end or the error
    bool throws;
    int leftInBuffer;
  };
  // The length counts the whole frame, its own four bytes included, so 10 is the least valid
  // value. Lengths 1 to 9 are consumed before the error: 4 bytes with length 1 leave 3, and 10
  // bytes with length 9 leave 1. A length over the cap of 0x1000 is refused from the header alone,
  // with nothing consumed.
  const std::vector<Row> rows = {
      {"three bytes never start a decode", {0, 0, 0}, 0, false, 3},
      {"zero drops the rest, complete frames included", Concat({{0, 0, 0, 0}, Frame(5, {})}), 0, false, 0},
      {"a frame before a zero is kept", Concat({Frame(5, {}), {0, 0, 0, 0, 1, 2}}), 1, false, 0},
      {"length 1", {0, 0, 0, 1}, 0, true, 3},
      {"length 9", {0, 0, 0, 9, 1, 2, 3, 4, 5, 6}, 0, true, 1},
      {"length 9 not yet all here waits", {0, 0, 0, 9, 1}, 0, false, 5},
      {"above the cap, body not here", {0, 0, 0x10, 0x01}, 0, true, 4},
      {"exactly the cap waits for the body", {0, 0, 0x10, 0x00}, 0, false, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Buffer cache(16, true);
    Decoded out;
    cache.Put(row.bytes, 0, static_cast<int>(row.bytes.size()));
    if (row.throws) {
      EXPECT_THROW(Decode(cache, out, 0x1000), FrameLengthError);
    } else {
      Decode(cache, out, 0x1000);
    }
    // Checked after a throw as well, since the state an error leaves behind is part of what each
    // row fixes.
    EXPECT_EQ(out.frames.size(), row.frames);
    EXPECT_EQ(cache.Size(), row.leftInBuffer);
  }
}

TEST(FrameEncoderTest, FramesAreBigEndianWithAZeroSequence) {
  EXPECT_EQ(NetFrame::Encode(1009, nullptr),
            (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x03, 0xF1, 0x00, 0x00}));
  UserheartV2::ReqHeart request;
  request.SetClientTime(37);
  // The body is the tag 0x08 and the value 0x25, which is 37, so the length rises from 10 to 12.
  EXPECT_EQ(NetFrame::Encode(1009, &request),
            (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x03, 0xF1, 0x00, 0x00, 0x08, 0x25}));
  // A zero field is left out of the body, so only the 10 header bytes remain.
  request.SetClientTime(0);
  EXPECT_EQ(NetFrame::Encode(1009, &request).size(), 10u);
  EXPECT_EQ(NetFrame::Encode(-2, std::vector<std::uint8_t>{7}),
            (std::vector<std::uint8_t>{0, 0, 0, 11, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 7}));
}

// The varint for 300 needs two bytes while CalculateSize promises one. The test fixes only that
// Encode throws, not the exception's type.
TEST(FrameEncoderTest, AMessageThatMisstatesItsSizeIsAnError) {
  struct Liar final : IMessage {
    void WriteTo(ProtoOutputStream& output) const override { output.WriteUInt32(300); }  // two bytes
    int CalculateSize() const override { return 1; }
    void MergeFrom(ProtoInputStream&) override {}
  } liar;
  EXPECT_ANY_THROW(NetFrame::Encode(1, &liar));
}

}  // namespace
}  // namespace nettest
