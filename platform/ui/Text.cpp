/*
 * Turns a string and its style settings into a mesh with one quad per visible glyph, and measures
 * the size the string would like to have. The setters only store a changed value and mark what is
 * stale. OnPopulateMesh does the work later: it gets placed lines from Layout, which passes the
 * fields to LayoutText with the current measurer, and aligns them in the rect. It also records the
 * measurer and atlas generation it used, which Tick compares with the current ones to notice a
 * stale mesh.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/Errors.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

const TypeInfo& Text::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<Text, MaskableGraphic>("Text")
                                    .Field("text", &Text::text_)
                                    .Field("fontSize", &Text::fontSize_)
                                    .Field("alignment", &Text::alignment_)
                                    .Field("lineSpacing", &Text::lineSpacing_)
                                    .Field("horizontalOverflow", &Text::horizontalOverflow_)
                                    .Method("SetText", &Text::SetText)
                                    .Method("SetFontSize", &Text::SetFontSize)
                                    .Done();
  return type;
}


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

// Alignment moves the glyphs inside the rect without changing their measured size, so layout is
// not marked dirty.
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

void Text::SetHorizontalOverflow(HorizontalWrapMode mode) {
  if (horizontalOverflow_ == mode) return;
  horizontalOverflow_ = mode;
  SetVerticesDirty();
  SetLayoutDirty();
}

TextLayoutResult Text::Layout() const {
  std::optional<float> wrap;
  if (horizontalOverflow_ == HorizontalWrapMode::Wrap) {
    // Without a rect transform wrap stays empty and lines break only at '\n'. A width of 0 or less
    // has the same effect, because LayoutText wraps only for a limit above 0.
    if (const RectTransform* rt = rectTransform()) wrap = rt->rect().width;
  }
  return LayoutText(text_, fontSize_, lineSpacing_, wrap, ITextMeasurer::Current(), PixelScale());
}

float Text::PixelScale() const {
  Canvas* own = canvas();
  return own != nullptr ? own->rootCanvas()->scaleFactor() : 1.0f;
}

Handle<Texture> Text::mainTexture() const {
  if (ITextMeasurer* m = ITextMeasurer::Current()) return m->atlasTexture();
  return {};
}

void Text::Tick() {
  MaskableGraphic::Tick();
  const ITextMeasurer* m = ITextMeasurer::Current();
  const std::uint64_t generation = m != nullptr ? m->atlasGeneration() : 0;
  // The recorded pair changes only in OnPopulateMesh, so a mismatch lasts until the rebuild; the
  // dirty check avoids marking again on the ticks in between.
  if ((m != meshMeasurer_ || generation != meshGeneration_) && !IsVerticesDirty()) {
    SetVerticesDirty();
    SetLayoutDirty();
    SetMaterialDirty();
  }
}

void Text::OnPopulateMesh(VertexHelper& toFill) {
  toFill.Clear();
  ITextMeasurer* measurer = ITextMeasurer::Current();
  // Recorded before Layout asks for glyphs: if those requests raise the generation, the next Tick
  // sees the difference and has the mesh built again.
  meshMeasurer_ = measurer;
  meshGeneration_ = measurer != nullptr ? measurer->atlasGeneration() : 0;
  const RectTransform* rt = rectTransform();
  if (rt == nullptr) return;
  const Rect r = rt->rect();
  const TextLayoutResult layout = Layout();
  const float total = layout.Height();
  // Relies on TextAnchor listing its values row by row in threes: LowerCenter is 7, so column 1
  // and row 2.
  const int column = static_cast<int>(alignment_) % 3;
  const int row = static_cast<int>(alignment_) / 3;
  // y points up. For a rect from 0 to 100 and a text 40 high, top is 100, 70 or 40.
  float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + total * 0.5f : r.yMin() + total;
  // Glyph bitmaps are whole screen pixels: a pen on whole screen pixels keeps them sharp.
  const float scale = PixelScale();
  // With scale 2, 10.3 becomes 21 / 2 = 10.5.
  const auto onPixel = [scale](float v) { return std::round(v * scale) / scale; };
  if (layout.fromFont) top = onPixel(top);
  const Color c = color();
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const TextLine& line = layout.lines[i];
    float left = column == 0 ? r.xMin() : column == 1 ? r.center().x - line.width * 0.5f : r.xMax() - line.width;
    const float baseline = top - layout.BaselineBelowTop(i);
    if (layout.fromFont) left = onPixel(left);
    for (const PlacedGlyph& g : line.glyphs) {
      if (!g.box.visible) continue;
      const float x0 = left + g.x + g.box.quad.x;
      const float y0 = baseline + g.box.quad.y;
      const float x1 = x0 + g.box.quad.width;
      const float y1 = y0 + g.box.quad.height;
      const Rect& uv = g.box.uv;
      // Corners run clockwise from the bottom left, each with the matching corner of uv.
      toFill.AddQuad({{{x0, y0, 0}, c, {uv.xMin(), uv.yMin()}},
                      {{x0, y1, 0}, c, {uv.xMin(), uv.yMax()}},
                      {{x1, y1, 0}, c, {uv.xMax(), uv.yMax()}},
                      {{x1, y0, 0}, c, {uv.xMax(), uv.yMin()}}});
    }
  }
}

void Text::SetNativeSize() {
  if (RectTransform* rt = rectTransform()) {
    // The width goes first: in Wrap mode preferredHeight wraps to the rect's width, so it must see
    // the new one.
    rt->SetSizeWithCurrentAnchors(RectAxis::Horizontal, preferredWidth());
    rt->SetSizeWithCurrentAnchors(RectAxis::Vertical, preferredHeight());
  }
  SetAllDirty();
}

void Text::CalculateLayoutInputHorizontal() {}
void Text::CalculateLayoutInputVertical() {}

float Text::minWidth() { return 0; }

float Text::preferredWidth() {
  // Measured without a wrap width even in Wrap mode, so the result does not depend on the rect's
  // current width.
  return LayoutText(text_, fontSize_, lineSpacing_, std::nullopt, ITextMeasurer::Current(), PixelScale()).Width();
}

float Text::flexibleWidth() { return -1; }
float Text::minHeight() { return 0; }

float Text::preferredHeight() { return Layout().Height(); }

float Text::flexibleHeight() { return -1; }
int Text::layoutPriority() { return 0; }
