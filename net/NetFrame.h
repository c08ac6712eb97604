#pragma once
// The game connection's frame, the same both ways: a 4-byte length counting the whole frame, a
// 4-byte message id, a 2-byte sequence (always zero from the client), then the body. Header
// fields are big-endian.
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

#include "net/CCircularBuffer.h"
#include "net/NetMessage.h"

class IMessage;

// A frame whose length cannot be right (1 to 9, or above the cap): reading stops with a 259.
class FrameLengthError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace NetFrame {
constexpr int HEADER_SIZE = 10;
// The default cap on a received frame's length; the setting "net-max-frame" changes it.
constexpr std::uint32_t DEFAULT_MAX_FRAME = 16u * 1024u * 1024u;

// The largest cap the setting takes: a frame of this length waiting for its last byte, plus one
// full read, must fit the reassembly buffer, whose size is a signed 32-bit count.
constexpr std::uint32_t MAX_FRAME_LIMIT = 1024u * 1024u * 1024u;
// The default limits on what waits in memory: received messages not yet dispatched, and bytes
// given to SendToServer not yet written.
constexpr std::uint64_t DEFAULT_MAX_BACKLOG = 64u * 1024u * 1024u;
constexpr std::uint64_t DEFAULT_MAX_SEND_QUEUE = 16u * 1024u * 1024u;

// The cap from the settings, checked ("net-max-frame": 10 to MAX_FRAME_LIMIT bytes).
std::uint32_t MaxFrameFromSettings();
// "net-max-backlog": 1024 bytes or more.
std::uint64_t MaxBacklogFromSettings();
// "net-max-send-queue": 10 bytes (one empty frame) or more.
std::uint64_t MaxSendQueueFromSettings();

// Header and body as one frame: length body + 10, the id, two zero bytes, the body.
std::vector<std::uint8_t> Encode(std::int32_t messageID, std::span<const std::uint8_t> body);
// Same with the body serialised from a message (empty when `message` is null).
std::vector<std::uint8_t> Encode(std::int32_t messageID, const IMessage* message);

// Cuts every complete frame out of `cache` and hands each to `emit`, in order. A partial frame
// stays buffered. A zero length logs "msgLength==0", clears the buffer and returns. A length of 1
// to 9 or above `maxFrame` logs "message length error:" + reason and throws FrameLengthError.
void DecodeMessage(CCircularBuffer<std::uint8_t>& cache, std::uint32_t maxFrame,
                   const std::function<void(NetMessage_Byte&&)>& emit);
}  // namespace NetFrame
