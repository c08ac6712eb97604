#pragma once
#include <optional>
#include <string>

// A font file and the face inside it (collections such as .ttc hold several).
struct FontFile {
  std::string path;
  int faceIndex = 0;
};

// Finds fonts through fontconfig.
class FontFinder {
 public:
  // The best installed font that covers simplified and traditional Chinese (it must have glyphs
  // for both "中" and "體"), or nothing when none is installed.
  static std::optional<FontFile> FindCjkFont();
};
