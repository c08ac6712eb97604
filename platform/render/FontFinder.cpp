/*
 * Asks fontconfig for its best match for Simplified Chinese and accepts it only if it has both
 * probe glyphs. Each call loads its own configuration and destroys it at the end, after the
 * patterns have been freed by their unique_ptr.
 */
#include "platform/render/FontFinder.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace {
struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

bool Covers(FcPattern* font, FcChar32 codePoint) {
  FcCharSet* charset = nullptr;  // owned by the pattern
  return FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch && FcCharSetHasChar(charset, codePoint);
}
}  // namespace

std::optional<FontFile> FontFinder::FindCjkFont() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return std::nullopt;
  std::optional<FontFile> found;
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(":lang=zh-cn")));
  if (pattern) {
    // Both substitutions must precede FcFontMatch, which expects a pattern completed with the
    // configured rules and defaults.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(config, pattern.get(), &result));
    FcChar8* file = nullptr;
    int index = 0;
    // Matching always answers with some font; only one with the glyphs will do.
    if (match && Covers(match.get(), 0x4E2D) && Covers(match.get(), 0x9AD4) &&
        FcPatternGetString(match.get(), FC_FILE, 0, &file) == FcResultMatch) {
      if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch) index = 0;
      // The string belongs to the match pattern, so FontFile takes its own copy before that is
      // freed.
      found = FontFile{reinterpret_cast<const char*>(file), index};
    }
  }
  FcConfigDestroy(config);
  return found;
}
