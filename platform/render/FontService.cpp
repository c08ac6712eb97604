/*
 * Serves glyph boxes, kerning and line metrics from one FreeType face, with a cache in front of
 * each. A glyph missing from its cache is rendered at the requested size and copied into the
 * atlas. The face holds one current size, shared by these lookups, so UseSize must run before
 * FreeType is asked for anything that depends on size. A full atlas is emptied together with the
 * glyph cache, and the raised generation tells callers that their uvs are stale.
 */
#include "platform/render/FontService.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/Log.h"

namespace {
// FreeType's 26.6 fixed point has 64 units to the pixel, so 832 becomes 13.0.
float FromFixed(FT_Pos value) { return static_cast<float>(value) / 64.0f; }

// Font sizes beyond this are refused (a label cannot be taller than any screen).
constexpr int kMaxPixelSize = 1024;
}  // namespace

FontService::FontService(const FontFile& file, int atlasSize) : file_(file), atlas_(atlasSize) {
  if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("cannot start FreeType");
  if (FT_New_Face(library_, file.path.c_str(), file.faceIndex, &face_) != 0) {
    // A constructor that throws never gets its destructor run, so each failure path frees what was
    // opened so far.
    FT_Done_FreeType(library_);
    throw std::runtime_error("cannot open the font '" + file.path + "'");
  }
  if (!FT_IS_SCALABLE(face_)) {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
    throw std::runtime_error("the font '" + file.path + "' is not scalable");
  }
}

FontService::~FontService() {
  FT_Done_Face(face_);
  FT_Done_FreeType(library_);
}

std::unique_ptr<FontService> FontService::Load(const std::string& fontSetting) {
  std::optional<FontFile> file;
  if (!fontSetting.empty()) {
    file = FontFile{fontSetting, 0};
  } else {
    // Only an empty setting leads to this search. A named file that fails to load gives nullptr,
    // with no second try through fontconfig.
    file = FontFinder::FindCjkFont();
  }
  if (!file) {
    Log::Warning("no font with Chinese glyphs is installed (install fonts-wqy-microhei or set --font FILE); "
                 "labels are measured with the fixed metric and drawn as boxes");
    return nullptr;
  }
  try {
    return std::make_unique<FontService>(*file);
  } catch (const std::runtime_error& e) {
    Log::Warning(std::string(e.what()) + "; labels are measured with the fixed metric and drawn as boxes");
    return nullptr;
  }
}

std::string FontService::familyName() const { return face_->family_name != nullptr ? face_->family_name : ""; }
bool FontService::hasKerning() const { return FT_HAS_KERNING(face_); }

Handle<Texture> FontService::atlasTexture() const { return Handle<Texture>(&const_cast<GlyphAtlas&>(atlas_).texture()); }

void FontService::UseSize(int fontSize) {
  // currentSize_ starts at 0 and callers clamp to at least 1, so the first call always sets the
  // face.
  if (fontSize == currentSize_) return;
  if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(fontSize)) != 0) {
    throw std::runtime_error("the font cannot be set to " + std::to_string(fontSize) + " pixels");
  }
  currentSize_ = fontSize;
}

FontMetrics FontService::Metrics(int fontSize) {
  // Clamped before the lookup, so sizes 0 and 1 share one cache entry.
  fontSize = std::clamp(fontSize, 1, kMaxPixelSize);
  if (auto it = metrics_.find(fontSize); it != metrics_.end()) return it->second;
  UseSize(fontSize);
  const FT_Size_Metrics& m = face_->size->metrics;
  FontMetrics metrics{FromFixed(m.ascender), FromFixed(m.descender), FromFixed(m.height)};
  metrics_.emplace(fontSize, metrics);
  return metrics;
}

GlyphBox FontService::Glyph(char32_t codePoint, int fontSize) {
  fontSize = std::clamp(fontSize, 1, kMaxPixelSize);
  if (auto it = glyphs_.find(Key(codePoint, fontSize)); it != glyphs_.end()) return it->second;
  GlyphBox box = Rasterize(codePoint, fontSize);
  // Inserted after Rasterize returns, because Rasterize may clear glyphs_; the new glyph therefore
  // survives a rebuild of the atlas.
  glyphs_.emplace(Key(codePoint, fontSize), box);
  return box;
}

GlyphBox FontService::Rasterize(char32_t codePoint, int fontSize) {
  UseSize(fontSize);
  const FT_UInt index = FT_Get_Char_Index(face_, codePoint);  // 0: the missing-glyph box
  if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) != 0 || FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) != 0) {
    // A glyph that fails to load still moves the pen by half the font size, 10 pixels at size 20,
    // and Glyph caches this result.
    return GlyphBox{false, {}, {}, 0.5f * static_cast<float>(fontSize)};
  }
  ++rasterized_;
  const FT_GlyphSlot slot = face_->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  GlyphBox box;
  // Advances are whole pixels: 544 units are 8.5 and round to 9.
  box.advance = std::round(FromFixed(slot->advance.x));
  const int w = static_cast<int>(bitmap.width);
  const int h = static_cast<int>(bitmap.rows);
  // Glyphs without a bitmap, such as a space, keep their advance and take no room in the atlas.
  if (w == 0 || h == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return box;
  std::optional<Rect> uv = atlas_.Add(w, h, bitmap.buffer, bitmap.pitch);
  if (!uv) {
    // Full: start over. Every label laid out so far rebuilds when it sees the new generation.
    Log::Info("glyph atlas full after " + std::to_string(atlas_.glyphCount()) + " glyphs; rebuilding it");
    atlas_.Clear();
    // Cached boxes hold uvs into the old atlas, so they go with it. Metrics and kerning do not
    // depend on the atlas and stay.
    glyphs_.clear();
    ++generation_;
    uv = atlas_.Add(w, h, bitmap.buffer, bitmap.pitch);
    if (!uv) return box;  // larger than the whole atlas: advances, draws nothing
  }
  box.visible = true;
  box.uv = *uv;
  // The quad starts at the bitmap's bottom edge, measured up from the baseline: a bitmap_top of 12
  // with 15 rows gives y = -3, a descender.
  box.quad = Rect{static_cast<float>(slot->bitmap_left), static_cast<float>(slot->bitmap_top - h), static_cast<float>(w),
                  static_cast<float>(h)};
  return box;
}

float FontService::Kerning(char32_t left, char32_t right, int fontSize) {
  if (!FT_HAS_KERNING(face_)) return 0;
  fontSize = std::clamp(fontSize, 1, kMaxPixelSize);
  // Unicode code points are below 0x110000 and sizes stay below 1031, so each triple gets its own
  // key, and the largest fits in 64 bits.
  const std::uint64_t key = (static_cast<std::uint64_t>(left) * 0x110000ull + right) * 1031ull + static_cast<std::uint64_t>(fontSize);
  if (auto it = kerning_.find(key); it != kerning_.end()) return it->second;
  UseSize(fontSize);
  FT_Vector delta{0, 0};
  float value = 0;
  if (FT_Get_Kerning(face_, FT_Get_Char_Index(face_, left), FT_Get_Char_Index(face_, right), FT_KERNING_DEFAULT, &delta) == 0) {
    value = FromFixed(delta.x);
  }
  // A failed lookup is stored as 0, so the pair is not asked for again.
  kerning_.emplace(key, value);
  return value;
}
