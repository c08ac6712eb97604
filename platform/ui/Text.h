#pragma once
#include <string>

#include "platform/ui/ILayoutElement.h"
#include "platform/ui/MaskableGraphic.h"

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// A label. Glyphs come from the render back end later; until then the text is measured and laid
// out with a fixed metric so layout works headless:
//   every character (UTF-8 code point) advances 0.5 x fontSize; lines break at '\n' only;
//   a line is fontSize x lineSpacing high.
//   preferredWidth = the longest line's characters x 0.5 x fontSize;
//   preferredHeight = the number of lines x fontSize x lineSpacing (an empty text is one line).
// The mesh has one quad per character other than spaces, placed by the alignment.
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

 private:
  std::string text_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  float lineSpacing_ = 1;
};
