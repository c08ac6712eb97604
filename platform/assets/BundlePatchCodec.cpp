/*
 * Compresses a target bundle against a base one into a single zstd frame, and computes the window
 * that frame needs. Make settles the window before it creates a context, so sizes past the limit
 * fail before zstd allocates. The decoder calls WindowLogFor with the same two sizes, so both
 * sides arrive at the same window.
 */
#include "platform/assets/BundlePatchCodec.h"

#include <zstd.h>

#include <memory>
#include <stdexcept>

namespace {

struct CCtxFree {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};

void Check(std::size_t rc, const char* what) {
  if (ZSTD_isError(rc)) throw std::runtime_error(std::string("cannot make the patch: ") + what + ": " + ZSTD_getErrorName(rc));
}

}  // namespace

// Sizes of 3000 and 2000 span 5000 bytes: 2^12 is 4096, too small, so the result is 13. A span of
// exactly 2^30 gives 30; one byte more takes log to 31 and the result to 0.
int BundlePatchCodec::WindowLogFor(std::int64_t baseSize, std::int64_t targetSize) {
  if (baseSize < 0 || targetSize < 0) return 0;
  const std::int64_t span = baseSize + targetSize;  // both at most 2^53: no overflow
  int log = 10;  // zstd's smallest window
  while (log <= MAX_WINDOW_LOG && (std::int64_t{1} << log) < span) ++log;
  return log > MAX_WINDOW_LOG ? 0 : log;
}

std::string BundlePatchCodec::Make(std::string_view base, std::string_view target, int level) {
  const int windowLog = WindowLogFor(static_cast<std::int64_t>(base.size()), static_cast<std::int64_t>(target.size()));
  if (windowLog == 0) throw std::runtime_error("cannot make the patch: base and result together are larger than 1 GiB");
  std::unique_ptr<ZSTD_CCtx, CCtxFree> cctx(ZSTD_createCCtx());
  if (!cctx) throw std::runtime_error("cannot make the patch: out of memory");
  Check(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, level), "level");
  Check(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_windowLog, windowLog), "window");
  Check(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_enableLongDistanceMatching, 1), "long-distance matching");
  Check(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1), "checksum");
  Check(ZSTD_CCtx_setPledgedSrcSize(cctx.get(), target.size()), "size");
  // The prefix is referenced, not copied, and counts for the next frame only: `base` has to stay
  // in place until ZSTD_compress2 returns.
  Check(ZSTD_CCtx_refPrefix(cctx.get(), base.data(), base.size()), "base");
  // Room for the worst case, so one call can write the whole frame; the unused tail is cut off
  // below.
  std::string out(ZSTD_compressBound(target.size()), '\0');
  const std::size_t written = ZSTD_compress2(cctx.get(), out.data(), out.size(), target.data(), target.size());
  Check(written, "compress");
  out.resize(written);
  return out;
}
