/*
 * Decodes one patch frame as its bytes arrive and passes the result on through a single reused
 * buffer. The constructor sets the window limit and the base, Feed runs the decompression loop,
 * and Emit counts each piece against the expected size before the sink sees it. Finish comes last
 * and checks that the frame ended and the total is right.
 */
#include "platform/assets/BundlePatchDecoder.h"

#include <zstd.h>

#include <stdexcept>
#include <string>

#include "platform/assets/BundlePatchCodec.h"

void BundlePatchDecoder::DCtxFree::operator()(ZSTD_DCtx_s* d) const { ZSTD_freeDCtx(d); }

namespace {

[[noreturn]] void Refuse(const std::string& why) { throw std::runtime_error("the patch cannot be applied: " + why); }

void Check(std::size_t rc, const char* what) {
  if (ZSTD_isError(rc)) Refuse(std::string(what) + ": " + ZSTD_getErrorName(rc));
}

}  // namespace

BundlePatchDecoder::BundlePatchDecoder(std::string_view base, std::int64_t resultSize, Sink sink)
    : dctx_(ZSTD_createDCtx()), resultSize_(resultSize), sink_(std::move(sink)) {
  if (!dctx_) Refuse("out of memory");
  // A negative resultSize gives 0 here too, so it is refused along with sizes that are too large.
  const int windowLog = BundlePatchCodec::WindowLogFor(static_cast<std::int64_t>(base.size()), resultSize);
  if (windowLog == 0) Refuse("base and result together are larger than a patch may span");
  // A frame asking for a larger window than the two bundles need is refused before it allocates.
  Check(ZSTD_DCtx_setParameter(dctx_.get(), ZSTD_d_windowLogMax, windowLog), "window");
  Check(ZSTD_DCtx_refPrefix(dctx_.get(), base.data(), base.size()), "base");
  outSize_ = ZSTD_DStreamOutSize();
  out_ = std::make_unique<char[]>(outSize_);
}

BundlePatchDecoder::~BundlePatchDecoder() = default;

void BundlePatchDecoder::Emit(std::size_t bytes) {
  if (bytes == 0) return;
  // Compared with what is still due: with 100 bytes expected and 90 produced, a piece of 11 is
  // refused before the sink gets it. produced_ never passes resultSize_, so the subtraction cannot
  // go below zero.
  if (static_cast<std::int64_t>(bytes) > resultSize_ - produced_) {
    Refuse("it gives more than the bundle's " + std::to_string(resultSize_) + " bytes");
  }
  produced_ += static_cast<std::int64_t>(bytes);
  if (!sink_(std::string_view(out_.get(), bytes))) Refuse("the result cannot be written");
}

void BundlePatchDecoder::Feed(std::string_view patch) {
  ZSTD_inBuffer in{patch.data(), patch.size(), 0};
  for (;;) {
    // Tested before each decoding step: once the frame is complete, another call would make zstd
    // begin a new one. Bytes left over are refused, while an empty piece is accepted, which Finish
    // relies on.
    if (ended_) {
      if (in.pos < in.size) Refuse("bytes follow the end of the patch");
      return;
    }
    ZSTD_outBuffer out{out_.get(), outSize_, 0};
    const std::size_t rc = ZSTD_decompressStream(dctx_.get(), &out, &in);
    Check(rc, "damaged");
    Emit(out.pos);
    if (rc == 0) ended_ = true;
    // Done with this input once it is taken and zstd had room to spare (it holds nothing back).
    if (in.pos == in.size && out.pos < out.size) return;
  }
}

void BundlePatchDecoder::Finish() {
  // An empty piece flushes what zstd still holds.
  Feed(std::string_view());
  if (!ended_) Refuse("it is cut short");
  // Emit has already refused any excess, so a difference here means too few bytes.
  if (produced_ != resultSize_) {
    Refuse("it gives " + std::to_string(produced_) + " bytes, the bundle has " + std::to_string(resultSize_));
  }
}
