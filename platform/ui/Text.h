#pragma once
#include <string>

#include <cstdint>

#include "platform/ui/ILayoutElement.h"
#include "platform/ui/MaskableGraphic.h"
#include "platform/ui/TextLayout.h"

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
// Overflow: lines break at '\n' only. Wrap: also where a line would cross the rect's width.
enum class HorizontalWrapMode { Overflow, Wrap };

// A label. With a text measurer installed (the render back end installs one over the real font)
// glyphs are the font's: real advances, kerning and line height, quads textured from the glyph
// atlas (mainTexture). Without one the text is measured with a fixed metric, so layout works
// headless:
//   every character (UTF-8 code point) advances 0.5 x fontSize; a line is fontSize x lineSpacing
//   high; preferredWidth = the longest line's characters x 0.5 x fontSize;
//   preferredHeight = the number of lines x fontSize x lineSpacing (an empty text is one line).
// The mesh has one quad per character other than spaces, placed by the alignment; a label whose
// glyph atlas was rebuilt (or whose measurer changed) rebuilds its mesh in its next frame tick.
class Text : public MaskableGraphic, public ILayoutElement {
  SHELL_OBJECT_TYPE(Text)

 public:
  const std::string& text() const { return text_; }
  void SetText(std::string value);
  int fontSize() const { return fontSize_; }
  // ArgumentOutOfRangeError below 1.
  void SetFontSize(int size);
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor alignment);
  float lineSpacing() const { return lineSpacing_; }
  // ArgumentOutOfRangeError unless finite and not negative.
  void SetLineSpacing(float spacing);
  HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
  void SetHorizontalOverflow(HorizontalWrapMode mode);

  // The lines as the mesh lays them out (wrapped to the rect's width in Wrap mode).
  TextLayoutResult Layout() const;
  // The glyph atlas with a measurer installed, else empty.
  Handle<Texture> mainTexture() const override;

  void OnPopulateMesh(VertexHelper& toFill) override;
  // Sizes the rect to the preferred size.
  void SetNativeSize() override;

  // Sizes are measured on demand; nothing is cached between the steps.
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  float minWidth() override;
  float preferredWidth() override;
  float flexibleWidth() override;
  float minHeight() override;
  float preferredHeight() override;
  float flexibleHeight() override;
  int layoutPriority() override;

 protected:
  void Tick() override;

 private:
  std::string text_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  float lineSpacing_ = 1;
  HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Overflow;
  // Screen pixels per canvas pixel of the root canvas (1 outside a canvas).
  float PixelScale() const;
  // What the current mesh was laid out with, to notice a rebuilt atlas or a new measurer.
  const ITextMeasurer* meshMeasurer_ = nullptr;
  std::uint64_t meshGeneration_ = 0;
};
