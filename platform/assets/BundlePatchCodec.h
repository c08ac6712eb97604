#pragma once
// Binary patches between two versions of a bundle: a zstd frame compressed with the older version
// as its prefix ("patch-from"), with long-distance matching so that entries that moved but did not
// change cost a few bytes each. The decoder side is BundlePatchDecoder.
#include <cstdint>
#include <string>
#include <string_view>

class BundlePatchCodec {
 public:
  BundlePatchCodec() = delete;

  // Base and result together may span at most this many bytes: the patch's window must reach from
  // the end of the result back to the start of the base, and a phone holds the base in memory.
  static constexpr int MAX_WINDOW_LOG = 30;
  static constexpr int LEVEL = 19;

  // The window a patch from `baseSize` to `targetSize` bytes needs, as a power of two; 0 when
  // the two together are larger than MAX_WINDOW_LOG allows.
  [[nodiscard]] static int WindowLogFor(std::int64_t baseSize, std::int64_t targetSize);

  // The patch that turns `base` into `target`. std::runtime_error when zstd fails or the sizes are
  // beyond the window.
  [[nodiscard]] static std::string Make(std::string_view base, std::string_view target, int level = LEVEL);
};
