/*
 * Packs glyph bitmaps into one square texture, left to right on shelves as tall as their tallest
 * glyph. The shelf position only moves forward until Clear resets it, so single glyphs cannot be
 * removed.
 */
#include "platform/render/GlyphAtlas.h"

#include <vector>

GlyphAtlas::GlyphAtlas(int size)
    : size_(size),
      texture_(std::make_unique<Texture>(size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4, 0))) {}

std::optional<Rect> GlyphAtlas::Add(int width, int height, const std::uint8_t* coverage, int pitch) {
  // With 1024 pixels and a border of 1 on both sides, the widest glyph is 1022.
  if (width <= 0 || height <= 0 || width + 2 * PADDING > size_ || height + 2 * PADDING > size_) return std::nullopt;
  if (shelfX_ + width + PADDING > size_) {
    shelfY_ += shelfHeight_ + PADDING;
    shelfX_ = PADDING;
    shelfHeight_ = 0;
  }
  if (shelfY_ + height + PADDING > size_) return std::nullopt;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    // Source rows are pitch bytes apart, which may be more than width.
    const std::uint8_t* row = coverage + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
      px[0] = px[1] = px[2] = 255;
      px[3] = row[x];
    }
  }
  texture_->WritePixels(shelfX_, shelfY_, width, height, rgba.data());
  const float s = static_cast<float>(size_);
  // Texture rows run top to bottom; uvs run bottom to top.
  const Rect uv{static_cast<float>(shelfX_) / s, 1.0f - static_cast<float>(shelfY_ + height) / s,
                static_cast<float>(width) / s, static_cast<float>(height) / s};
  shelfX_ += width + PADDING;
  if (height > shelfHeight_) shelfHeight_ = height;
  ++glyphs_;
  return uv;
}

void GlyphAtlas::Clear() {
  // Zeroing the pixels keeps old glyphs from showing in the gaps between new ones.
  const std::vector<std::uint8_t> empty(static_cast<std::size_t>(size_) * static_cast<std::size_t>(size_) * 4, 0);
  texture_->WritePixels(0, 0, size_, size_, empty.data());
  shelfX_ = PADDING;
  shelfY_ = PADDING;
  shelfHeight_ = 0;
  glyphs_ = 0;
}
