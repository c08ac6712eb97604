#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "platform/anim/GUI.h"
#include "platform/ui/TextLayout.h"

// Builds the triangles of the immediate-mode GUI's labels in output pixels (y down), glyphs from
// the installed text measurer's atlas. A label's text starts at its rect's top-left corner (the
// first line's ascender at the top edge) and is not cut at the rect (a large font in a small rect
// overflows it, as the frame-rate label does); a text that would cross the screen's bottom or
// right edge is moved up or left until it fits.
// Layouts are kept while their text, size and the atlas generation stay the same, so a label
// drawn every frame with the same text costs no layout and no rasterisation. Frame thread only.
class GuiLabelMesh {
 public:
  // The font size of a style that leaves it 0.
  static constexpr int DEFAULT_FONT_SIZE = 16;

  // Appends one label's glyph quads. `scaleX`/`scaleY` map GUI pixels (Screen::width/height) to
  // output pixels.
  void Add(const GuiLabelRecord& label, float scaleX, float scaleY, std::vector<SDL_Vertex>& vertices,
           std::vector<int>& indices);
  // Forgets the layouts no label used since the previous call.
  void EndFrame();

 private:
  struct Cached {
    TextLayoutResult layout;
    std::uint64_t generation = 0;
    const ITextMeasurer* measurer = nullptr;
    bool valid = false;
    bool used = false;
  };
  const TextLayoutResult& LayoutFor(const std::string& text, int fontSize);

  std::unordered_map<std::string, Cached> layouts_;  // key: size, '\x01', text
};
