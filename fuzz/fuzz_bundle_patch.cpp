// Feeds arbitrary bytes as a downloaded patch to the patch decoder, against a fixed base. The
// first two bytes are the result size the catalog would state (little-endian), the rest is the
// patch. It may refuse them with std::runtime_error, the one error it documents; any other
// exception, a crash, a result longer than the size, or an accepted result of another size is a
// finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/assets/BundlePatchDecoder.h"

namespace {

// The same bytes every run: the seed patches were made against them.
std::string Base() {
  std::string base(4096, '\0');
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < base.size(); ++i) {
    x = x * 1103515245u + 12345u;
    base[i] = static_cast<char>(i % 64 < 32 ? 'a' + (i % 26) : static_cast<char>(x >> 24));
  }
  return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const std::string base = Base();
  const std::int64_t resultSize = data[0] | (data[1] << 8);
  const std::string_view patch(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::int64_t produced = 0;
  try {
    BundlePatchDecoder decoder(base, resultSize, [&](std::string_view piece) {
      produced += static_cast<std::int64_t>(piece.size());
      if (produced > resultSize) std::abort();
      return true;
    });
    // In two pieces, so the streaming path is taken too.
    decoder.Feed(patch.substr(0, patch.size() / 2));
    decoder.Feed(patch.substr(patch.size() / 2));
    decoder.Finish();
    if (produced != resultSize || decoder.Produced() != resultSize) std::abort();
  } catch (const std::runtime_error&) {
    // Refused: the documented outcome for bytes that are not a patch to this many bytes.
  }
  return 0;
}
