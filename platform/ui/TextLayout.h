#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ITextMeasurer.h"

// A glyph placed on its line: x is the pen position from the line's start.
struct PlacedGlyph {
  char32_t codePoint = 0;
  float x = 0;
  GlyphBox box;
};

struct TextLine {
  std::vector<PlacedGlyph> glyphs;
  float width = 0;  // the pen position after the last glyph
};

// Lines of a label, measured either with the installed measurer's glyphs or with the fixed metric
// (every code point advances 0.5 x fontSize, its quad is advance x fontSize from the line's
// bottom, no kerning).
struct TextLayoutResult {
  std::vector<TextLine> lines;  // at least one, even for an empty text
  float lineHeight = 0;         // distance between baselines, lineSpacing applied
  // The glyph extents around the baseline, for placing the baseline inside a line box.
  float ascender = 0;
  float descender = 0;
  bool fromFont = false;

  float Width() const;
  float Height() const { return lineHeight * static_cast<float>(lines.size()); }
  // The baseline of line i below the top of the text block.
  float BaselineBelowTop(std::size_t i) const;
};

// Decodes UTF-8 leniently: a byte that does not start a valid sequence becomes U+FFFD.
std::u32string DecodeUtf8Lenient(const std::string& text);

// Lines break at '\n'; with a wrap width also before a word (a run of letters, or one CJK
// character) that would cross it, and inside a word that is wider than the whole line. Spaces
// where a line is broken are dropped. `measurer` nullptr means the fixed metric. `pixelScale` is
// the screen pixels per layout pixel: the measurer's glyphs are asked for at fontSize x pixelScale
// (rounded) and every measure is divided by it, so glyph bitmaps land one to one on screen pixels.
TextLayoutResult LayoutText(const std::string& text, int fontSize, float lineSpacing, std::optional<float> wrapWidth,
                            ITextMeasurer* measurer, float pixelScale = 1);
// The pixel size glyphs are rasterised at for this size and scale: at least 1, at most
// kMaxDevicePixelSize (the glyph atlas's side), so no scale makes a glyph bitmap larger than the
// atlas; above it glyphs are stretched. Also the cap for a font size without scale.
inline constexpr int kMaxDevicePixelSize = 1024;
int DevicePixelSize(int fontSize, float pixelScale);
