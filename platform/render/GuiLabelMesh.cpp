#include "platform/render/GuiLabelMesh.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ITextMeasurer.h"
#include "platform/ui/Screen.h"

namespace {
std::uint8_t ToByte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

std::uint64_t GenerationOf(const ITextMeasurer* measurer) {
  return measurer != nullptr ? measurer->atlasGeneration() : 0;
}
}  // namespace

const TextLayoutResult& GuiLabelMesh::LayoutFor(const std::string& text, int fontSize) {
  ITextMeasurer* measurer = ITextMeasurer::Current();
  Cached& cached = layouts_[std::to_string(fontSize) + '\x01' + text];
  cached.used = true;
  if (cached.valid && cached.measurer == measurer && cached.generation == GenerationOf(measurer)) return cached.layout;
  const std::uint64_t before = GenerationOf(measurer);
  cached.layout = LayoutText(text, fontSize, 1.0f, std::nullopt, measurer);
  if (GenerationOf(measurer) != before) {
    // The atlas was full and was cleared while this text's glyphs went in: the ones placed
    // before that point at pixels that are gone, so lay out again into the emptied atlas.
    cached.layout = LayoutText(text, fontSize, 1.0f, std::nullopt, measurer);
  }
  cached.generation = GenerationOf(measurer);
  cached.measurer = measurer;
  cached.valid = true;
  return cached.layout;
}

void GuiLabelMesh::Add(const GuiLabelRecord& label, float scaleX, float scaleY, std::vector<SDL_Vertex>& vertices,
                       std::vector<int>& indices) {
  if (label.text.empty()) return;
  const int fontSize = label.style.fontSize > 0 ? label.style.fontSize : DEFAULT_FONT_SIZE;
  const TextLayoutResult& layout = LayoutFor(label.text, fontSize);
  const Color c{label.style.textColor.r * label.color.r, label.style.textColor.g * label.color.g,
                label.style.textColor.b * label.color.b, label.style.textColor.a * label.color.a};
  const SDL_Color colour{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
  if (colour.a == 0) return;
  // GUI pixels, y down; glyph boxes are y up from the baseline. Whole pixels keep glyphs sharp.
  float top = label.rect.y;
  float left = label.rect.x;
  // A text that would cross the screen's bottom or right edge moves inside it, so no glyph is
  // cut there (the frame-rate label's 60-pixel text in its 50-pixel strip at the bottom).
  const float textBottom = top + layout.ascender - layout.descender +
                           layout.lineHeight * static_cast<float>(layout.lines.size() - 1);
  top -= std::max(0.0f, textBottom - static_cast<float>(Screen::height()));
  left -= std::max(0.0f, left + layout.Width() - static_cast<float>(Screen::width()));
  top = std::max(top, 0.0f);
  left = std::max(left, 0.0f);
  if (layout.fromFont) {
    top = std::round(top);
    left = std::round(left);
  }
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    // The first line's ascender touches the rect's top; lines follow at the font's distance.
    const float baseline = layout.fromFont ? std::round(top + layout.ascender + layout.lineHeight * static_cast<float>(i))
                                           : top + layout.BaselineBelowTop(i);
    for (const PlacedGlyph& g : layout.lines[i].glyphs) {
      if (!g.box.visible) continue;
      const float x0 = (left + g.x + g.box.quad.x) * scaleX;
      const float x1 = x0 + g.box.quad.width * scaleX;
      const float y0 = (baseline - g.box.quad.y - g.box.quad.height) * scaleY;  // the glyph's top
      const float y1 = y0 + g.box.quad.height * scaleY;
      // Texture rows run top to bottom; glyph uvs run bottom to top.
      const Rect& uv = g.box.uv;
      const float u0 = uv.xMin(), u1 = uv.xMax();
      const float vTop = 1.0f - uv.yMax(), vBottom = 1.0f - uv.yMin();
      const int base = static_cast<int>(vertices.size());
      vertices.push_back({{x0, y0}, colour, {u0, vTop}});
      vertices.push_back({{x1, y0}, colour, {u1, vTop}});
      vertices.push_back({{x1, y1}, colour, {u1, vBottom}});
      vertices.push_back({{x0, y1}, colour, {u0, vBottom}});
      for (int k : {0, 1, 2, 2, 3, 0}) indices.push_back(base + k);
    }
  }
}

void GuiLabelMesh::EndFrame() {
  for (auto it = layouts_.begin(); it != layouts_.end();) {
    if (!it->second.used) {
      it = layouts_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}
