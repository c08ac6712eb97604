#pragma once
// Applies a patch made by BundlePatchCodec, streaming: patch bytes go in piece by piece, the
// result comes out in pieces to a sink. Everything about the patch is outside input: it must be
// exactly one frame, its window is bounded by what the catalog's sizes need, and it may not give
// more bytes than the catalog says the result has. Any thread; one decoder per patch.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

struct ZSTD_DCtx_s;

class BundlePatchDecoder {
 public:
  // Takes a piece of the result; false stops the decoding (Feed then throws with `why`).
  using Sink = std::function<bool(std::string_view piece)>;

  // `base` must stay valid and unchanged until the decoder goes. std::runtime_error when the sizes
  // are beyond what a patch may span, or zstd cannot be set up.
  BundlePatchDecoder(std::string_view base, std::int64_t resultSize, Sink sink);
  ~BundlePatchDecoder();
  BundlePatchDecoder(const BundlePatchDecoder&) = delete;
  BundlePatchDecoder& operator=(const BundlePatchDecoder&) = delete;

  // The next bytes of the patch. std::runtime_error saying why when they cannot be decoded, give
  // more than the result's size, follow the end of the frame, or the sink refuses a piece.
  void Feed(std::string_view patch);
  // After the last piece: std::runtime_error unless the frame ended with exactly the result's size.
  void Finish();

  std::int64_t Produced() const { return produced_; }

 private:
  struct DCtxFree {
    void operator()(ZSTD_DCtx_s* d) const;
  };

  // Hands `bytes` of the output buffer to the sink, within the result's size.
  void Emit(std::size_t bytes);

  std::unique_ptr<ZSTD_DCtx_s, DCtxFree> dctx_;
  std::int64_t resultSize_;
  Sink sink_;
  std::unique_ptr<char[]> out_;
  std::size_t outSize_ = 0;
  std::int64_t produced_ = 0;
  bool ended_ = false;  // the frame is complete
};
