#pragma once
// The two message records of the game connection. Each owns its bytes; the connection never
// reuses them once handed on.
#include <cstdint>
#include <optional>
#include <vector>

// One received frame, as the decoder cut it out.
struct NetMessage_Byte {
  std::int32_t messageID = 0;
  std::int16_t messageSeq = 0;
  std::vector<std::uint8_t> messageData;
};

// One message for script code. The body is none for the status messages 257, 258 and 259.
struct NetMessage {
  std::int32_t messageID = 0;
  std::optional<std::vector<std::uint8_t>> messageBody;
};

// Ids the shell itself gives meaning to; every other id belongs to the script module.
namespace NetMessageId {
constexpr std::int32_t Invalid = 0;
constexpr std::int32_t Connected = 257;
constexpr std::int32_t ConnectFailed = 258;
constexpr std::int32_t Disconnected = 259;
constexpr std::int32_t ConvertFailed = 260;
constexpr std::int32_t ReqHeart = 1009;
constexpr std::int32_t ResHeart = 1010;
}  // namespace NetMessageId
