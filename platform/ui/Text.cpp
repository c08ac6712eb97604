#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/RectTransform.h"

const TypeInfo& Text::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<Text, MaskableGraphic>("Text")
                                    .Field("text", &Text::text_)
                                    .Field("fontSize", &Text::fontSize_)
                                    .Field("alignment", &Text::alignment_)
                                    .Field("lineSpacing", &Text::lineSpacing_)
                                    .Method("SetText", &Text::SetText)
                                    .Method("SetFontSize", &Text::SetFontSize)
                                    .Done();
  return type;
}

namespace {
// Lines split at '\n', each as its characters' start offsets (code points, counted leniently:
// every byte that is not a UTF-8 continuation byte starts one).
std::vector<std::vector<char>> SplitLines(const std::string& text) {
  std::vector<std::vector<char>> lines(1);
  for (char ch : text) {
    if (ch == '\n') {
      lines.emplace_back();
    } else if ((static_cast<unsigned char>(ch) & 0xC0u) != 0x80u) {
      lines.back().push_back(ch);
    }
  }
  return lines;
}
}  // namespace

void Text::SetText(std::string value) {
  if (text_ == value) return;
  text_ = std::move(value);
  SetVerticesDirty();
  SetLayoutDirty();
}

void Text::SetFontSize(int size) {
  if (size < 1) throw ArgumentOutOfRangeError("font size must be at least 1, not " + std::to_string(size));
  if (fontSize_ == size) return;
  fontSize_ = size;
  SetVerticesDirty();
  SetLayoutDirty();
}

void Text::SetAlignment(TextAnchor alignment) {
  if (alignment_ == alignment) return;
  alignment_ = alignment;
  SetVerticesDirty();
}

void Text::SetLineSpacing(float spacing) {
  if (!std::isfinite(spacing) || spacing < 0) throw ArgumentOutOfRangeError("line spacing must be finite and not negative");
  if (lineSpacing_ == spacing) return;
  lineSpacing_ = spacing;
  SetVerticesDirty();
  SetLayoutDirty();
}

void Text::OnPopulateMesh(VertexHelper& toFill) {
  toFill.Clear();
  const RectTransform* rt = rectTransform();
  if (rt == nullptr) return;
  const Rect r = rt->rect();
  const auto lines = SplitLines(text_);
  const float size = static_cast<float>(fontSize_);
  const float advance = 0.5f * size;
  const float lineHeight = size * lineSpacing_;
  const float total = lineHeight * static_cast<float>(lines.size());
  const int column = static_cast<int>(alignment_) % 3;
  const int row = static_cast<int>(alignment_) / 3;
  const float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + total * 0.5f : r.yMin() + total;
  const Color c = color();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float width = advance * static_cast<float>(lines[i].size());
    float x = column == 0 ? r.xMin() : column == 1 ? r.center().x - width * 0.5f : r.xMax() - width;
    const float y = top - lineHeight * static_cast<float>(i + 1);
    for (char first : lines[i]) {
      if (first != ' ' && first != '\t') {
        toFill.AddQuad({{{x, y, 0}, c, {0, 0}},
                        {{x, y + size, 0}, c, {0, 1}},
                        {{x + advance, y + size, 0}, c, {1, 1}},
                        {{x + advance, y, 0}, c, {1, 0}}});
      }
      x += advance;
    }
  }
}

void Text::SetNativeSize() {
  if (RectTransform* rt = rectTransform()) {
    rt->SetSizeWithCurrentAnchors(RectAxis::Horizontal, preferredWidth());
    rt->SetSizeWithCurrentAnchors(RectAxis::Vertical, preferredHeight());
  }
  SetAllDirty();
}

void Text::CalculateLayoutInputHorizontal() {}
void Text::CalculateLayoutInputVertical() {}

float Text::minWidth() { return 0; }

float Text::preferredWidth() {
  std::size_t longest = 0;
  for (const auto& line : SplitLines(text_)) longest = std::max(longest, line.size());
  return 0.5f * static_cast<float>(fontSize_) * static_cast<float>(longest);
}

float Text::flexibleWidth() { return -1; }
float Text::minHeight() { return 0; }

float Text::preferredHeight() {
  return static_cast<float>(SplitLines(text_).size()) * static_cast<float>(fontSize_) * lineSpacing_;
}

float Text::flexibleHeight() { return -1; }
int Text::layoutPriority() { return 0; }
