#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/Texture.h"
#include "platform/ui/UIGeometry.h"

// One texture that glyph bitmaps are packed into, row by row (shelves). Glyphs are white with
// their coverage in alpha, so a vertex colour tints them. Owned by the font service; labels hold
// weak handles to the texture.
class GlyphAtlas {
 public:
  explicit GlyphAtlas(int size = 1024);

  // Copies an 8-bit coverage bitmap (rows top to bottom, `pitch` bytes apart) in and answers its
  // uv rect (y up from the bottom-left), or nothing when the atlas is full.
  std::optional<Rect> Add(int width, int height, const std::uint8_t* coverage, int pitch);
  // Empties the atlas; every uv handed out so far is invalid afterwards.
  void Clear();

  Texture& texture() { return *texture_; }
  int size() const { return size_; }
  int glyphCount() const { return glyphs_; }

 private:
  static constexpr int PADDING = 1;  // keeps neighbours out of sampled edges
  int size_;
  std::unique_ptr<Texture> texture_;
  int shelfX_ = PADDING;
  int shelfY_ = PADDING;
  int shelfHeight_ = 0;
  int glyphs_ = 0;
};
