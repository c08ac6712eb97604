#pragma once
// The heartbeat messages: ReqHeart goes out as frame 1009, ResHeart comes back as frame 1010.
// Plain proto3 on the library's coded streams: a zero field is not written, an int64 is its key
// and a varint (ten bytes when negative), unknown fields are skipped, a repeated field keeps the
// last value.
#include <cstdint>

#include "platform/proto/IMessage.h"

namespace UserheartV2 {

class ReqHeart final : public IMessage {
 public:
  static constexpr int ClientTimeFieldNumber = 1;
  static const MessageParser<ReqHeart>& Parser();

  std::int64_t ClientTime() const { return clientTime_; }
  void SetClientTime(std::int64_t value) { clientTime_ = value; }

  using IMessage::MergeFrom;
  void WriteTo(ProtoOutputStream& output) const override;
  int CalculateSize() const override;
  void MergeFrom(ProtoInputStream& input) override;
  bool operator==(const ReqHeart& other) const { return clientTime_ == other.clientTime_; }

 private:
  std::int64_t clientTime_ = 0;
};

class ResHeart final : public IMessage {
 public:
  static constexpr int NowTimeFieldNumber = 1;
  static constexpr int ClientTimeFieldNumber = 2;
  static const MessageParser<ResHeart>& Parser();

  std::int64_t NowTime() const { return nowTime_; }
  void SetNowTime(std::int64_t value) { nowTime_ = value; }
  std::int64_t ClientTime() const { return clientTime_; }
  void SetClientTime(std::int64_t value) { clientTime_ = value; }

  using IMessage::MergeFrom;
  void WriteTo(ProtoOutputStream& output) const override;
  int CalculateSize() const override;
  void MergeFrom(ProtoInputStream& input) override;
  bool operator==(const ResHeart& other) const {
    return nowTime_ == other.nowTime_ && clientTime_ == other.clientTime_;
  }

 private:
  std::int64_t nowTime_ = 0;
  std::int64_t clientTime_ = 0;
};

}  // namespace UserheartV2
