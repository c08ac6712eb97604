/*
 * Breaks a UTF-8 string into lines of positioned glyphs, measured in layout pixels. LayoutText
 * decodes the string, cuts it at '\n' and hands each paragraph to LayoutParagraph, which splits it
 * into units and appends their glyphs through one LineBuilder shared by all paragraphs. Measure
 * supplies glyph boxes and kerning, either from the font at device size and divided back by the
 * scale, or from the fixed metric. The builder writes straight into the result's lines.
 */
#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// 0x3000 also lies in the first range of BreaksFreely, so SplitUnits has to test for spaces first.
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// Scripts written without spaces: a line may break before or after any of their characters.
bool BreaksFreely(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that must not begin a line; it stays with the character before it.
bool ClosesPhrase(char32_t c) {
  switch (c) {
    case U',': case U'.': case U'!': case U'?': case U':': case U';': case U')':
    case 0x3001: case 0x3002: case 0xFF01: case 0xFF0C: case 0xFF1A: case 0xFF1B: case 0xFF1F: case 0xFF09:
    case 0x2026:
      return true;
    default:
      return false;
  }
}

class Measure {
 public:
  // Font size 600 at scale 2 asks for 1200 and gets 1024. The scale then becomes 1024 / 600, so
  // dividing by it gives 600 layout pixels again; dividing by 2 would give 512.
  Measure(int fontSize, ITextMeasurer* measurer, float pixelScale)
      : size_(fontSize), deviceSize_(DevicePixelSize(fontSize, pixelScale)), scale_(pixelScale), measurer_(measurer) {
    // Past the largest rasterised size the glyphs are stretched: measure by the size they have.
    if (deviceSize_ == kMaxDevicePixelSize) scale_ = static_cast<float>(deviceSize_) / static_cast<float>(size_);
  }
  GlyphBox Glyph(char32_t c) const {
    if (measurer_ != nullptr) {
      GlyphBox box = measurer_->Glyph(c, deviceSize_);
      if (scale_ != 1) {
        box.quad = Rect{box.quad.x / scale_, box.quad.y / scale_, box.quad.width / scale_, box.quad.height / scale_};
        box.advance /= scale_;
      }
      return box;
    }
    const float advance = 0.5f * static_cast<float>(size_);
    GlyphBox box;
    // A space still advances the pen but is marked invisible, so the mesh gets no quad for it.
    box.visible = !IsSpace(c);
    box.quad = Rect{0, 0, advance, static_cast<float>(size_)};
    box.uv = Rect{0, 0, 1, 1};
    box.advance = advance;
    return box;
  }
  float Kerning(char32_t left, char32_t right) const {
    return measurer_ != nullptr ? measurer_->Kerning(left, right, deviceSize_) / scale_ : 0.0f;
  }

 private:
  int size_;
  int deviceSize_;  // what the measurer rasterises at
  float scale_;
  ITextMeasurer* measurer_;
};

// One unit the wrapper keeps together: a word, one freely breaking character, or a space run.
struct Unit {
  std::size_t begin, end;  // code point range
  bool space;
};

// Cuts the line into adjacent ranges that cover it completely: "hi yo" gives [0,2), the space
// [2,3) and [3,5). Each pass takes at least one code point, so the loop ends.
std::vector<Unit> SplitUnits(const std::u32string& line) {
  std::vector<Unit> units;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t start = i;
    if (IsSpace(line[i])) {
      while (i < line.size() && IsSpace(line[i])) ++i;
      units.push_back({start, i, true});
      continue;
    }
    // Closing punctuation joins the unit before it in the last loop below. This matters for
    // 0x3002, which breaks freely itself and would otherwise end the word and start a unit of its
    // own.
    if (BreaksFreely(line[i])) {
      ++i;
    } else {
      while (i < line.size() && !IsSpace(line[i]) && !BreaksFreely(line[i])) ++i;
    }
    while (i < line.size() && ClosesPhrase(line[i])) ++i;
    units.push_back({start, i, false});
  }
  return units;
}

class LineBuilder {
 public:
  // Opens the first line at once, so line() is valid from the start and an empty text still has
  // one line.
  LineBuilder(const Measure& measure, std::vector<TextLine>& out) : measure_(measure), out_(out) { out_.emplace_back(); }
  TextLine& line() { return out_.back(); }
  bool Empty() { return line().glyphs.empty(); }
  // The width the line would have with this code point appended.
  float WidthWith(char32_t c, const GlyphBox& box) { return PenFor(c) + box.advance; }
  // The pen includes the kerning with the previous glyph: with advances of 7 and a kerning of -1,
  // the second glyph sits at 6 and the width becomes 13.
  void Append(char32_t c, const GlyphBox& box) {
    const float x = PenFor(c);
    line().glyphs.push_back({c, x, box});
    line().width = x + box.advance;
  }
  void NewLine() {
    // Trailing spaces of a broken line take no room.
    TextLine& l = line();
    while (!l.glyphs.empty() && IsSpace(l.glyphs.back().codePoint)) l.glyphs.pop_back();
    l.width = l.glyphs.empty() ? 0 : l.glyphs.back().x + l.glyphs.back().box.advance;
    out_.emplace_back();
  }
  // Unlike NewLine, keeps the trailing spaces of the finished line, and they count in its width.
  void NewParagraph() { out_.emplace_back(); }

 private:
  float PenFor(char32_t c) {
    const TextLine& l = out_.back();
    if (l.glyphs.empty()) return 0;
    return l.width + measure_.Kerning(l.glyphs.back().codePoint, c);
  }
  const Measure& measure_;
  std::vector<TextLine>& out_;
};

// limit 0: no wrapping.
void LayoutParagraph(const std::u32string& text, const Measure& measure, float limit, LineBuilder& builder) {
  // Written as a negation so that NaN also means no wrapping.
  if (!(limit > 0)) {
    for (char32_t c : text) builder.Append(c, measure.Glyph(c));
    return;
  }
  bool wrapped = false;  // the current line began at a wrap, so its leading spaces are dropped
  for (const Unit& u : SplitUnits(text)) {
    std::vector<GlyphBox> boxes;
    for (std::size_t i = u.begin; i < u.end; ++i) boxes.push_back(measure.Glyph(text[i]));
    if (u.space) {
      if (builder.Empty() && wrapped) continue;
      // Spaces are appended without checking the limit. If they pass the edge, the next unit wraps
      // and NewLine removes them.
      for (std::size_t i = u.begin; i < u.end; ++i) builder.Append(text[i], boxes[i - u.begin]);
      continue;
    }
    // Width of the unit on its own, and whether it still fits on the current line.
    float unitWidth = 0;
    for (std::size_t i = u.begin; i < u.end; ++i) {
      unitWidth += boxes[i - u.begin].advance + (i > u.begin ? measure.Kerning(text[i - 1], text[i]) : 0.0f);
    }
    // Taking the advance off again leaves the pen position with kerning against the line's last
    // glyph.
    const float startPen = builder.Empty() ? 0.0f : builder.WidthWith(text[u.begin], boxes[0]) - boxes[0].advance;
    // With limit 50, a unit of 20 starting at 35 would end at 55 and moves to a new line. On an
    // empty line it stays, which avoids a blank line before it.
    if (!builder.Empty() && startPen + unitWidth > limit) {
      builder.NewLine();
      wrapped = true;
    }
    // With limit 20 and advances of 7, a five-letter word is cut into 2, 2 and 1 letters. The
    // check for an empty line guarantees at least one glyph per line however small the limit is,
    // and the check of unitWidth keeps a unit that fits whole.
    for (std::size_t i = u.begin; i < u.end; ++i) {
      const GlyphBox& box = boxes[i - u.begin];
      // A word wider than a whole line is cut where it reaches the edge.
      if (!builder.Empty() && builder.WidthWith(text[i], box) > limit && unitWidth > limit) {
        builder.NewLine();
        wrapped = true;
      }
      builder.Append(text[i], box);
    }
  }
}

}  // namespace

float TextLayoutResult::Width() const {
  float w = 0;
  for (const TextLine& l : lines) w = std::max(w, l.width);
  return w;
}

// The fixed metric puts the baseline at the bottom of the line box. With a font the glyph extents
// are centred in it: line height 20, ascender 12 and descender -4 give 10 + 4 = 14 for the first
// line, leaving 2 above and 2 below.
float TextLayoutResult::BaselineBelowTop(std::size_t i) const {
  const float index = static_cast<float>(i);
  if (!fromFont) return lineHeight * (index + 1);
  return lineHeight * (index + 0.5f) + (ascender + descender) * 0.5f;
}

std::u32string DecodeUtf8Lenient(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    // Reads the number of following bytes from the lead byte; -1 marks a byte that cannot start a
    // sequence.
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1Fu) : extra == 2 ? (b & 0x0Fu) : (b & 0x07u);
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < n;
    for (int k = 1; ok && k <= extra; ++k) {
      const unsigned char c = s[i + static_cast<std::size_t>(k)];
      if ((c & 0xC0u) != 0x80u) {
        ok = false;
      } else {
        cp = (cp << 6) | (c & 0x3Fu);
      }
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80), surrogates and values past the
    // Unicode range. Testing ok first keeps an extra of -1 from indexing kMin.
    if (ok && (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      // Skips one byte only, so a valid character right after a broken sequence survives: E2 82 41
      // gives U+FFFD twice and then 'A'.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

int DevicePixelSize(int fontSize, float pixelScale) {
  if (!std::isfinite(pixelScale) || !(pixelScale > 0)) pixelScale = 1;
  // Rounded and clamped as a double, because converting a value outside int's range would be
  // undefined.
  const double scaled = std::round(static_cast<double>(fontSize) * pixelScale);
  return static_cast<int>(std::clamp(scaled, 1.0, static_cast<double>(kMaxDevicePixelSize)));
}

TextLayoutResult LayoutText(const std::string& text, int fontSize, float lineSpacing, std::optional<float> wrapWidth,
                            ITextMeasurer* measurer, float pixelScale) {
  TextLayoutResult result;
  // The same fallback as in DevicePixelSize, so the size asked for and the divisor agree and
  // nothing is divided by 0.
  if (!std::isfinite(pixelScale) || !(pixelScale > 0)) pixelScale = 1;
  const Measure measure(fontSize, measurer, pixelScale);
  const float size = static_cast<float>(fontSize);
  if (measurer != nullptr) {
    const int device = DevicePixelSize(fontSize, pixelScale);
    // Must follow the same rule as Measure's constructor, or line heights and glyphs would be
    // scaled differently.
    const float scale = device == kMaxDevicePixelSize ? static_cast<float>(device) / size : pixelScale;
    const FontMetrics m = measurer->Metrics(device);
    result.fromFont = true;
    result.ascender = m.ascender / scale;
    result.descender = m.descender / scale;
    result.lineHeight = m.lineHeight / scale * lineSpacing;
  } else {
    result.ascender = size;
    result.descender = 0;
    result.lineHeight = size * lineSpacing;
  }
  const float limit = wrapWidth.value_or(0.0f);
  LineBuilder builder(measure, result.lines);
  const std::u32string decoded = DecodeUtf8Lenient(text);
  std::size_t start = 0;
  // A trailing '\n' adds an empty last line: for "a\n" start ends up equal to the length, which
  // substr accepts.
  while (true) {
    const std::size_t end = decoded.find(U'\n', start);
    LayoutParagraph(decoded.substr(start, end == std::u32string::npos ? std::u32string::npos : end - start), measure,
                    limit, builder);
    if (end == std::u32string::npos) break;
    builder.NewParagraph();
    start = end + 1;
  }
  return result;
}
