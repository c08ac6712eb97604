#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/render/FontFinder.h"
#include "platform/render/GlyphAtlas.h"
#include "platform/ui/ITextMeasurer.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

// Real glyphs for labels: one FreeType face, glyphs rasterised once per (code point, pixel size)
// into a glyph atlas, advances, kerning and line heights from the font. When the atlas is full it
// is cleared and its generation bumped, so labels lay themselves out again.
// Frame thread only.
class FontService : public ITextMeasurer {
 public:
  // Throws std::runtime_error naming the file when FreeType cannot open it.
  explicit FontService(const FontFile& file, int atlasSize = 1024);
  ~FontService() override;
  FontService(const FontService&) = delete;
  FontService& operator=(const FontService&) = delete;

  // The font named by the setting (a file path), else the CJK font fontconfig finds; nullptr with
  // a warning when neither loads, and labels keep the fixed metric.
  static std::unique_ptr<FontService> Load(const std::string& fontSetting);

  FontMetrics Metrics(int fontSize) override;
  GlyphBox Glyph(char32_t codePoint, int fontSize) override;
  float Kerning(char32_t left, char32_t right, int fontSize) override;
  Handle<Texture> atlasTexture() const override;
  std::uint64_t atlasGeneration() const override { return generation_; }

  const FontFile& file() const { return file_; }
  std::string familyName() const;
  bool hasKerning() const;
  // Glyph bitmaps rendered so far (each at most once per atlas generation).
  std::uint64_t rasterizedCount() const { return rasterized_; }
  GlyphAtlas& atlas() { return atlas_; }

 private:
  static std::uint64_t Key(char32_t codePoint, int fontSize) {
    return (static_cast<std::uint64_t>(fontSize) << 32) | codePoint;
  }
  void UseSize(int fontSize);
  GlyphBox Rasterize(char32_t codePoint, int fontSize);

  FontFile file_;
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
  int currentSize_ = 0;
  GlyphAtlas atlas_;
  std::uint64_t generation_ = 1;
  std::uint64_t rasterized_ = 0;
  std::unordered_map<std::uint64_t, GlyphBox> glyphs_;
  std::unordered_map<int, FontMetrics> metrics_;
  std::unordered_map<std::uint64_t, float> kerning_;  // key: left, right and size mixed
};
