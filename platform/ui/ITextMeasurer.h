#pragma once
#include <cstdint>

#include "platform/core/Handle.h"
#include "platform/core/Texture.h"
#include "platform/ui/UIGeometry.h"

// Vertical measures of a font at one pixel size. y up: the ascender is above the baseline
// (positive), the descender below it (negative); lineHeight is the font's own line distance.
struct FontMetrics {
  float ascender = 0;
  float descender = 0;
  float lineHeight = 0;
};

// One glyph at one pixel size. The quad is placed relative to the pen on the baseline (y up);
// uv is the glyph's region of the atlas texture (0..1, y up from the texture's bottom-left, as
// sprite uvs are). A glyph without pixels (a space) has visible false and still advances.
struct GlyphBox {
  bool visible = false;
  Rect quad;
  Rect uv;
  float advance = 0;
};

// Where labels get their glyphs from. The widgets never see the font library: the render back end
// installs an implementation, and without one Text measures with its fixed metric.
// Frame thread only.
class ITextMeasurer {
 public:
  virtual ~ITextMeasurer() = default;

  virtual FontMetrics Metrics(int fontSize) = 0;
  // The glyph of a code point; rasterised into the atlas the first time it is asked for. A code
  // point the font lacks gives the font's missing-glyph box.
  virtual GlyphBox Glyph(char32_t codePoint, int fontSize) = 0;
  // Pen adjustment between two neighbouring code points (usually 0 or negative).
  virtual float Kerning(char32_t left, char32_t right, int fontSize) = 0;
  // The texture every glyph's uv refers to.
  virtual Handle<Texture> atlasTexture() const = 0;
  // Changes whenever uvs handed out earlier stop being valid (the atlas was cleared to make
  // room); labels laid out under an older generation rebuild their mesh.
  virtual std::uint64_t atlasGeneration() const = 0;

  // The measurer labels use, or nullptr for the fixed metric. The installer keeps it alive while
  // it is installed (see TextMeasurerInstallation).
  static ITextMeasurer* Current();
  static void Install(ITextMeasurer* measurer);
};

// Installs a measurer for its own lifetime and puts the previous one back at the end.
class TextMeasurerInstallation {
 public:
  explicit TextMeasurerInstallation(ITextMeasurer* measurer) : previous_(ITextMeasurer::Current()) {
    ITextMeasurer::Install(measurer);
  }
  ~TextMeasurerInstallation() { ITextMeasurer::Install(previous_); }
  TextMeasurerInstallation(const TextMeasurerInstallation&) = delete;
  TextMeasurerInstallation& operator=(const TextMeasurerInstallation&) = delete;

 private:
  ITextMeasurer* previous_;
};
