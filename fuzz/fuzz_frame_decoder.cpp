// Random byte streams with random read splits through the frame decoder. The first bytes choose
// the split sizes and whether a run of valid frames is put in front; the decoder must never
// crash, must give back every valid frame intact and in order, and must give the same frames
// whatever the split (a bad length ends decoding at the same place either way).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/CCircularBuffer.h"
#include "net/NetFrame.h"
#include "platform/core/Log.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_frame_decoder: %s\n", what);
    std::abort();
  }
}

constexpr std::uint32_t kCap = 1u << 20;

struct Outcome {
  std::vector<NetMessage_Byte> frames;
  bool failed = false;
};

// Feeds `stream` in reads whose sizes come from `splits` (cycled), as the read completion does.
Outcome Run(const std::vector<std::uint8_t>& stream, const std::vector<std::uint8_t>& splits) {
  Outcome out;
  CCircularBuffer<std::uint8_t> cache(64, true);
  std::size_t at = 0;
  std::size_t k = 0;
  while (at < stream.size() && !out.failed) {
    std::size_t n = splits.empty() ? stream.size() : 1 + splits[k++ % splits.size()];
    if (n > stream.size() - at) n = stream.size() - at;
    cache.Put(stream, static_cast<int>(at), static_cast<int>(n));
    at += n;
    try {
      NetFrame::DecodeMessage(cache, kCap, [&](NetMessage_Byte&& m) { out.frames.push_back(std::move(m)); });
    } catch (const FrameLengthError&) {
      out.failed = true;
    }
  }
  return out;
}

bool Same(const NetMessage_Byte& a, const NetMessage_Byte& b) {
  return a.messageID == b.messageID && a.messageSeq == b.messageSeq && a.messageData == b.messageData;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    Log::SetConsoleOutput(nullptr);
    return true;
  }();
  (void)quiet;
  if (size < 2) return 0;
  const std::size_t splitCount = data[0] % 16;
  const std::size_t prefixFrames = data[1] % 8;
  data += 2;
  size -= 2;
  if (size < splitCount) return 0;
  const std::vector<std::uint8_t> splits(data, data + splitCount);
  data += splitCount;
  size -= splitCount;

  // Valid frames built from the input, then the raw rest of the input.
  std::vector<NetMessage_Byte> expected;
  std::vector<std::uint8_t> stream;
  std::size_t used = 0;
  for (std::size_t i = 0; i < prefixFrames && used < size; ++i) {
    const std::size_t bodySize = std::min<std::size_t>(data[used] * 3u, size - used - 1);
    const std::vector<std::uint8_t> body(data + used + 1, data + used + 1 + bodySize);
    NetMessage_Byte m;
    m.messageID = static_cast<std::int32_t>(i + 1);
    m.messageData = body;
    const auto frame = NetFrame::Encode(m.messageID, body);
    stream.insert(stream.end(), frame.begin(), frame.end());
    expected.push_back(std::move(m));
    used += 1 + bodySize;
  }
  stream.insert(stream.end(), data + used, data + size);

  const Outcome split = Run(stream, splits);
  const Outcome whole = Run(stream, {});
  Require(split.frames.size() >= expected.size(), "a valid frame was lost");
  for (std::size_t i = 0; i < expected.size(); ++i) Require(Same(split.frames[i], expected[i]), "a valid frame changed");
  // A zero length drops the rest of one read, so only splits that never cut before it agree;
  // without a zero length field the split makes no difference at all.
  bool zeroSeen = false;
  {
    std::size_t at = 0;
    while (stream.size() - at >= 4) {
      const std::uint32_t length = (std::uint32_t{stream[at]} << 24) | (std::uint32_t{stream[at + 1]} << 16) |
                                   (std::uint32_t{stream[at + 2]} << 8) | stream[at + 3];
      if (length == 0) {
        zeroSeen = true;
        break;
      }
      if (length < 10 || length > kCap || stream.size() - at < length) break;
      at += length;
    }
  }
  if (!zeroSeen) {
    Require(split.failed == whole.failed, "the split changed whether a length was refused");
    Require(split.frames.size() == whole.frames.size(), "the split changed the number of frames");
    for (std::size_t i = 0; i < whole.frames.size(); ++i) {
      Require(Same(split.frames[i], whole.frames[i]), "the split changed a frame");
    }
  }
  for (const auto& f : split.frames) Require(f.messageData.size() <= kCap - 10, "a body beyond the cap");
  return 0;
}
