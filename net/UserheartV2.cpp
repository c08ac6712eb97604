/*
 * Writes, measures and reads the two heartbeat messages field by field. CalculateSize and WriteTo
 * must test the same fields in the same way, because NetFrame::Encode allocates by the first and
 * throws when the second writes a different number of bytes.
 */
#include "net/UserheartV2.h"

namespace UserheartV2 {
namespace {
constexpr std::uint32_t kReqClientTimeTag = MakeTag(ReqHeart::ClientTimeFieldNumber, WireType::Varint);  // 0x08
constexpr std::uint32_t kResNowTimeTag = MakeTag(ResHeart::NowTimeFieldNumber, WireType::Varint);        // 0x08
constexpr std::uint32_t kResClientTimeTag = MakeTag(ResHeart::ClientTimeFieldNumber, WireType::Varint);  // 0x10
}  // namespace

const MessageParser<ReqHeart>& ReqHeart::Parser() {
  static const MessageParser<ReqHeart> parser;
  return parser;
}

void ReqHeart::WriteTo(ProtoOutputStream& output) const {
  if (clientTime_ != 0) {
    // The tag fits one byte, which is the 1 that CalculateSize adds. A time of 300 takes that byte
    // plus a two-byte varint, 3 in all.
    output.WriteRawTag(static_cast<std::uint8_t>(kReqClientTimeTag));
    output.WriteInt64(clientTime_);
  }
}

int ReqHeart::CalculateSize() const { return clientTime_ != 0 ? 1 + ProtoSize::Int64(clientTime_) : 0; }

void ReqHeart::MergeFrom(ProtoInputStream& input) {
  // A tag of 0 ends the loop.
  while (const std::uint32_t tag = input.ReadTag()) {
    if (tag == kReqClientTimeTag) {
      clientTime_ = input.ReadInt64();
    } else {
      input.SkipLastField();
    }
  }
}

const MessageParser<ResHeart>& ResHeart::Parser() {
  static const MessageParser<ResHeart> parser;
  return parser;
}

void ResHeart::WriteTo(ProtoOutputStream& output) const {
  if (nowTime_ != 0) {
    output.WriteRawTag(static_cast<std::uint8_t>(kResNowTimeTag));
    output.WriteInt64(nowTime_);
  }
  if (clientTime_ != 0) {
    output.WriteRawTag(static_cast<std::uint8_t>(kResClientTimeTag));
    output.WriteInt64(clientTime_);
  }
}

int ResHeart::CalculateSize() const {
  int size = 0;
  if (nowTime_ != 0) size += 1 + ProtoSize::Int64(nowTime_);
  if (clientTime_ != 0) size += 1 + ProtoSize::Int64(clientTime_);
  return size;
}

// Assigns just the fields it meets, so a field absent from the input keeps the value it had before
// the merge.
void ResHeart::MergeFrom(ProtoInputStream& input) {
  while (const std::uint32_t tag = input.ReadTag()) {
    if (tag == kResNowTimeTag) {
      nowTime_ = input.ReadInt64();
    } else if (tag == kResClientTimeTag) {
      clientTime_ = input.ReadInt64();
    } else {
      input.SkipLastField();
    }
  }
}

}  // namespace UserheartV2
