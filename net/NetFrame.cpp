/*
 * Turns messages into length-prefixed frames and cuts received bytes back into messages. Both
 * Encode forms size the frame first, let WriteHeader fill its ten header bytes, then put the body
 * behind them. DecodeMessage works the other way, on a reassembly buffer the caller keeps between
 * reads, so a frame may arrive in pieces. The settings readers share one parser and range check.
 */
#include "net/NetFrame.h"

#include <charconv>
#include <limits>
#include <string>

#include "platform/core/Log.h"
#include "net/NetSettings.h"
#include "platform/proto/IMessage.h"

namespace NetFrame {
namespace {

void PutBigEndian32(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v >> 24);
  out[1] = static_cast<std::uint8_t>(v >> 16);
  out[2] = static_cast<std::uint8_t>(v >> 8);
  out[3] = static_cast<std::uint8_t>(v);
}

std::uint32_t GetBigEndian32(const std::uint8_t* in) {
  return (static_cast<std::uint32_t>(in[0]) << 24) | (static_cast<std::uint32_t>(in[1]) << 16) |
         (static_cast<std::uint32_t>(in[2]) << 8) | static_cast<std::uint32_t>(in[3]);
}

void WriteHeader(std::uint8_t* out, std::int32_t messageID, std::size_t bodySize) {
  // The limit is lowered rather than the size raised, so the test itself cannot overflow. The
  // largest body that passes is 4294967285 bytes, whose frame length is exactly 4294967295.
  if (bodySize > std::numeric_limits<std::uint32_t>::max() - HEADER_SIZE) {
    throw std::length_error("a body of " + std::to_string(bodySize) + " bytes does not fit a frame");
  }
  PutBigEndian32(out, static_cast<std::uint32_t>(bodySize + HEADER_SIZE));
  PutBigEndian32(out + 4, static_cast<std::uint32_t>(messageID));
  out[8] = 0;
  out[9] = 0;
}

[[noreturn]] void LengthError(const std::string& reason) {
  Log::Error("message length error:" + reason);
  throw FrameLengthError(reason);
}


// A whole byte count from `low` to `high`, or SettingsError naming the setting.
std::uint64_t ByteCountSetting(const std::string& name, std::uint64_t low, std::uint64_t high) {
  const std::string& text = NetSettings().Get(name);
  std::uint64_t value = 0;
  // from_chars skips no leading blanks and reports where it stopped, so "16k" stops at the k and
  // fails the end test, and a number too large for 64 bits gives an error instead of wrapping.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    throw SettingsError("--" + name + " must be a byte count from " + std::to_string(low) + " to " +
                        std::to_string(high) + ", not '" + text + "'");
  }
  return value;
}

}  // namespace

// 16384 matches CNetwork::BUFFER_SIZE, one full read, and has to change with it. The sum is
// 1073741823 + 16384 = 1073758207, below the signed limit of 2147483647.
static_assert(static_cast<std::uint64_t>(MAX_FRAME_LIMIT) - 1 + 16384 <=
                  static_cast<std::uint64_t>(std::numeric_limits<int>::max()),
              "a frame at the limit and one more read must fit the reassembly buffer");

std::uint32_t MaxFrameFromSettings() {
  return static_cast<std::uint32_t>(ByteCountSetting("net-max-frame", HEADER_SIZE, MAX_FRAME_LIMIT));
}

std::uint64_t MaxBacklogFromSettings() {
  return ByteCountSetting("net-max-backlog", 1024, std::numeric_limits<std::int64_t>::max());
}

std::uint64_t MaxSendQueueFromSettings() {
  return ByteCountSetting("net-max-send-queue", HEADER_SIZE, std::numeric_limits<std::int64_t>::max());
}

std::vector<std::uint8_t> Encode(std::int32_t messageID, std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> frame(HEADER_SIZE + body.size());
  WriteHeader(frame.data(), messageID, body.size());
  std::copy(body.begin(), body.end(), frame.begin() + HEADER_SIZE);
  return frame;
}

std::vector<std::uint8_t> Encode(std::int32_t messageID, const IMessage* message) {
  const int size = message != nullptr ? message->CalculateSize() : 0;
  // Tested before the cast to an unsigned size, where -1 would become a huge allocation.
  if (size < 0) throw std::length_error("a message gave a negative size: " + std::to_string(size));
  std::vector<std::uint8_t> frame(HEADER_SIZE + static_cast<std::size_t>(size));
  WriteHeader(frame.data(), messageID, static_cast<std::size_t>(size));
  if (message != nullptr && size > 0) {
    ProtoOutputStream output{std::span<std::uint8_t>(frame).subspan(HEADER_SIZE)};
    message->WriteTo(output);
    output.Flush();
    // The header and the buffer were both fixed by the promised size, so a shorter body would go
    // out with trailing zeros as if they belonged to it.
    if (output.Written() != size) {
      throw std::length_error("a message wrote " + std::to_string(output.Written()) +
                              " bytes but gave its size as " + std::to_string(size));
    }
  }
  return frame;
}

void DecodeMessage(CCircularBuffer<std::uint8_t>& cache, std::uint32_t maxFrame,
                   const std::function<void(NetMessage_Byte&&)>& emit) {
  while (cache.Size() > 3) {
    std::uint8_t lengthField[4];
    // Only a copy: the length stays in the buffer, so when the frame is still incomplete the next
    // call starts from the same four bytes.
    cache.CopyTo(lengthField, 4);
    const std::uint32_t length = GetBigEndian32(lengthField);
    // Checked before waiting for the rest, so a huge length cannot make the buffer grow unbounded.
    if (length > maxFrame) {
      LengthError("frame length " + std::to_string(length) + " is above the limit of " + std::to_string(maxFrame) +
                  " bytes");
    }
    if (static_cast<std::uint64_t>(cache.Size()) < length) return;
    if (length == 0) {
      Log::Error("msgLength==0");
      cache.Clear();
      return;
    }
    if (length < static_cast<std::uint32_t>(HEADER_SIZE)) {
      // The whole short frame leaves the buffer before reading fails, as a read of its fields would.
      std::uint8_t dropped[HEADER_SIZE];
      cache.Get(std::span<std::uint8_t>(dropped, length));
      LengthError("frame length " + std::to_string(length) + " is shorter than the 10-byte header");
    }
    // For the bytes 00 00 00 0C 00 00 03 F2 00 00 and two more, the length is 12, the id 1010, the
    // sequence 0 and the body the last two bytes.
    std::uint8_t header[HEADER_SIZE];
    cache.Get(header);
    NetMessage_Byte message;
    message.messageID = static_cast<std::int32_t>(GetBigEndian32(header + 4));
    message.messageSeq = static_cast<std::int16_t>((header[8] << 8) | header[9]);
    // Cannot wrap below zero, since shorter lengths have thrown above; a length of 10 gives an
    // empty body.
    message.messageData.resize(length - HEADER_SIZE);
    cache.Get(std::span<std::uint8_t>(message.messageData));
    // The frame has left the buffer by now, so if emit throws, the frames behind it are still in
    // place.
    emit(std::move(message));
  }
}

}  // namespace NetFrame
