#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "platform/core/Handle.h"
#include "platform/core/Texture.h"
#include "platform/render/GuiLabelMesh.h"
#include "platform/ui/UIGeometry.h"

class Canvas;
class Graphic;
class SceneObject;

// Draws the UI tree through one SDL renderer: every active root canvas (lowest sorting order
// first), and inside a canvas every active graphic depth first in sibling order (an object's
// graphics, in component order, before its children), as triangles with SDL_RenderGeometry.
//   - positions: the graphic's mesh through its rect transform into canvas space, the canvas
//     stretched over the screen (canvas y up, screen y down);
//   - colour: the vertex colour times the graphic's tint (cross-fades), alpha blended;
//   - texture: the graphic's main texture (sprites, the glyph atlas), or none, filtered linearly
//     where SDL filters (textured upright one-colour quads go as scaled copies);
//   - clipping: the rects of every active IClipper from the canvas down, and the graphic's own
//     clip rect when it is maskable; culled graphics are skipped.
// Over the canvases go the labels the immediate-mode GUI recorded in the frame just run
// (GUI::Labels), in call order, with glyphs from the installed text measurer.
// Offscreen renderers draw with SDL's software renderer into a surface (headless, CI); window
// renderers draw with an accelerated renderer when one exists. Both take this one path.
// Frame thread only.
class Renderer {
 public:
  // A software renderer on an offscreen RGBA surface of this size. Throws std::runtime_error.
  static std::unique_ptr<Renderer> CreateOffscreen(int width, int height);
  // Takes an SDL renderer that draws into a window of this size (the window keeps its renderer).
  static std::unique_ptr<Renderer> CreateFor(SDL_Renderer* renderer, int width, int height);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Clears to the background colour and draws every canvas; the drawing is finished on return.
  void DrawFrame();
  // The drawn screen, rows top to bottom.
  std::unique_ptr<Texture> Capture() const;

  int width() const { return width_; }
  int height() const { return height_; }
  void SetBackground(SDL_Color color) { background_ = color; }
  // What the last DrawFrame drew.
  int graphicsDrawn() const { return graphicsDrawn_; }
  std::size_t trianglesDrawn() const { return trianglesDrawn_; }
  int guiLabelsDrawn() const { return guiLabelsDrawn_; }
  // Texture uploads so far (a texture is uploaded again only when its pixels change).
  std::uint64_t textureUploads() const { return textureUploads_; }
  bool software() const { return software_; }

  // Screen pixels (y down) to canvas pixels (y up) of the first root canvas, for pointer input.
  Vector2 ScreenToCanvas(float x, float y) const;

 private:
  struct CachedTexture {
    Handle<Texture> source;
    SDL_Texture* texture = nullptr;
    std::uint64_t revision = 0;
    std::uint64_t lastFrame = 0;
  };
  struct Clip {
    bool active = false;
    Rect rect;  // canvas space
  };
  Renderer(SDL_Renderer* renderer, SDL_Surface* surface, int width, int height, bool software);
  void DrawCanvas(Canvas& canvas);
  void DrawTree(const SceneObject& object, Clip clip);
  void DrawGraphic(Graphic& graphic, const Clip& clip);
  void DrawGuiLabels();
  // Draws vertices_/indices_ with `texture` (nullptr: untextured). Textured quads that are
  // upright rectangles in one colour go as scaled copies, which SDL filters; the rest as
  // triangles. Returns the triangles drawn.
  std::size_t Submit(SDL_Texture* texture, int textureWidth, int textureHeight);
  struct Blit {
    SDL_Rect source;
    SDL_FRect target;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    SDL_Color color;
  };
  bool AsBlit(std::size_t firstIndex, int textureWidth, int textureHeight, Blit& out) const;
  SDL_Texture* TextureFor(Texture& texture);
  void SweepTextures();

  SDL_Renderer* renderer_;
  SDL_Surface* surface_;  // offscreen only, owned
  bool ownsRenderer_;
  int width_;
  int height_;
  bool software_;
  SDL_Color background_{0, 0, 0, 255};
  // The canvas being drawn: canvas pixels to screen pixels.
  float scaleX_ = 1, scaleY_ = 1;
  std::unordered_map<const Texture*, CachedTexture> textures_;
  std::uint64_t frame_ = 0;
  int graphicsDrawn_ = 0;
  int guiLabelsDrawn_ = 0;
  GuiLabelMesh guiLabels_;
  std::size_t trianglesDrawn_ = 0;
  std::uint64_t textureUploads_ = 0;
  std::vector<SDL_Vertex> vertices_;  // scratch, reused every graphic
  std::vector<int> indices_;
  std::vector<int> pending_;  // triangles waiting to go as geometry, between copies
};
