/*
 * Draws the active canvases and then the immediate-mode labels through an SDL renderer, either
 * into an offscreen surface or into a window. DrawFrame walks each canvas tree, and DrawGraphic
 * turns a mesh into output-pixel vertices in the shared vertices_ and indices_ buffers. Submit
 * sends those as texture copies where AsBlit finds a plain rectangle and as triangles otherwise.
 * Textures are uploaded on first use or when their revision changes, and swept at the end of the
 * frame. Canvas space has y up and the output has y down, so positions and uvs are flipped on the
 * way.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/anim/GUI.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/IClipper.h"
#include "platform/ui/MaskableGraphic.h"
#include "platform/ui/ITextMeasurer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"

namespace {
std::uint8_t ToByte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

// Rects that do not meet give a size of 0, never a negative one: spans 0 to 10 and 20 to 30 give x
// = 20 and width 0, which DrawGraphic then skips.
Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.xMin(), b.xMin());
  const float y0 = std::max(a.yMin(), b.yMin());
  const float x1 = std::min(a.xMax(), b.xMax());
  const float y1 = std::min(a.yMax(), b.yMax());
  return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}
}  // namespace

std::unique_ptr<Renderer> Renderer::CreateOffscreen(int width, int height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    throw std::runtime_error("screen size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range");
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) throw std::runtime_error(std::string("cannot make the offscreen surface: ") + SDL_GetError());
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (renderer == nullptr) {
    SDL_FreeSurface(surface);
    throw std::runtime_error(std::string("cannot make the software renderer: ") + SDL_GetError());
  }
  // From here the Renderer owns both the surface and the SDL renderer that draws into it.
  return std::unique_ptr<Renderer>(new Renderer(renderer, surface, width, height, true));
}

std::unique_ptr<Renderer> Renderer::CreateFor(SDL_Renderer* renderer, int width, int height) {
  SDL_RendererInfo info{};
  const bool software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  auto made = std::unique_ptr<Renderer>(new Renderer(renderer, nullptr, width, height, software));
  // The constructor assumes ownership. This hands it back to the caller, who would otherwise
  // destroy the same SDL renderer a second time.
  made->ownsRenderer_ = false;
  return made;
}

Renderer::Renderer(SDL_Renderer* renderer, SDL_Surface* surface, int width, int height, bool software)
    : renderer_(renderer), surface_(surface), ownsRenderer_(true), width_(width), height_(height), software_(software) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

Renderer::~Renderer() {
  // Textures belong to the SDL renderer and the software renderer draws into the surface, so the
  // order is textures, renderer, surface.
  for (auto& [key, cached] : textures_) SDL_DestroyTexture(cached.texture);
  if (ownsRenderer_) SDL_DestroyRenderer(renderer_);
  if (surface_ != nullptr) SDL_FreeSurface(surface_);
}

void Renderer::DrawFrame() {
  ++frame_;
  graphicsDrawn_ = 0;
  trianglesDrawn_ = 0;
  guiLabelsDrawn_ = 0;
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, background_.r, background_.g, background_.b, background_.a);
  SDL_RenderClear(renderer_);
  for (Canvas* canvas : Canvas::ActiveRootCanvases()) DrawCanvas(*canvas);
  // The last graphic may have left its clip rect set, which would cut the labels.
  SDL_RenderSetClipRect(renderer_, nullptr);
  DrawGuiLabels();
  // SDL batches drawing commands; flushing runs them, so the target holds the finished frame on
  // return.
  SDL_RenderFlush(renderer_);
  SweepTextures();
}

void Renderer::DrawCanvas(Canvas& canvas) {
  const Vector2 resolution = canvas.referenceResolution();
  // Output pixels per canvas unit: a 1920-unit canvas on a 960-pixel output gives 0.5. DrawGraphic
  // reads these members, so they must be set before the walk starts.
  scaleX_ = static_cast<float>(width_) / resolution.x;
  scaleY_ = static_cast<float>(height_) / resolution.y;
  DrawTree(canvas.sceneObject(), Clip{});
}

// Draws parents before children and children in index order, so later ones cover earlier ones. The
// clip is passed by value: what a clipper adds reaches its own object and its descendants but not
// its siblings. An inactive object hides its whole subtree.
void Renderer::DrawTree(const SceneObject& object, Clip clip) {
  if (!object.IsAlive() || !object.activeSelf()) return;
  for (Component* c : object.Components()) {
    if (auto* clipper = dynamic_cast<IClipper*>(c); clipper != nullptr && c->IsActiveAndEnabled()) {
      const Rect r = clipper->CanvasClipRect();
      // Nested clippers can only narrow the area; the first one met sets it.
      clip.rect = clip.active ? Intersect(clip.rect, r) : r;
      clip.active = true;
    }
  }
  for (Graphic* g : object.GetComponents<Graphic>()) {
    if (g->IsActiveAndEnabled() && !g->culled()) DrawGraphic(*g, clip);
  }
  for (int i = 0; i < object.ChildCount(); ++i) DrawTree(*object.Child(i), clip);
}

void Renderer::DrawGraphic(Graphic& graphic, const Clip& inherited) {
  const VertexHelper& mesh = graphic.mesh();
  if (mesh.Indices().empty()) return;
  const RectTransform* rt = graphic.rectTransform();
  if (rt == nullptr) return;

  // Starts with no clip, so a graphic that is not maskable ignores the clippers above it.
  Clip clip;
  if (auto* maskable = dynamic_cast<MaskableGraphic*>(&graphic); maskable != nullptr && maskable->maskable()) {
    clip = inherited;
    if (maskable->clipping()) {
      clip.rect = clip.active ? Intersect(clip.rect, maskable->clipRect()) : maskable->clipRect();
      clip.active = true;
    }
  }
  if (clip.active) {
    // Canvas space (y up) to whole screen pixels (y down), covering every pixel centre inside.
    const int x0 = static_cast<int>(std::ceil(clip.rect.xMin() * scaleX_ - 0.5f));
    // A centre on the left edge counts as inside and one on the right edge as outside. Edges at
    // 10.5 and 20.5 give 10 and 20, so pixels 10 to 19 are drawn and clips that touch share no
    // pixel.
    const int x1 = static_cast<int>(std::ceil(clip.rect.xMax() * scaleX_ - 0.5f));
    // The flip makes yMax the top edge: at height 600 and scale 1, a yMax of 500 lands on row 100.
    const int y0 = static_cast<int>(std::ceil(static_cast<float>(height_) - clip.rect.yMax() * scaleY_ - 0.5f));
    const int y1 = static_cast<int>(std::ceil(static_cast<float>(height_) - clip.rect.yMin() * scaleY_ - 0.5f));
    if (x1 <= x0 || y1 <= y0) return;
    const SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderSetClipRect(renderer_, &r);
  } else {
    SDL_RenderSetClipRect(renderer_, nullptr);
  }

  // The rect transform is affine: three points give the whole mapping.
  const Vector3 o = rt->LocalToWorld({0, 0, 0});
  // Subtracting the origin leaves the bare axis, so the translation in o is added just once per
  // vertex below.
  const Vector3 ax = rt->LocalToWorld({1, 0, 0}) - o;
  const Vector3 ay = rt->LocalToWorld({0, 1, 0}) - o;
  const Color tint = graphic.rendererColor();
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  if (Texture* source = graphic.mainTexture().get()) {
    // This may upload pixels. If it returns null, Submit draws the mesh untextured in its vertex
    // colours.
    texture = TextureFor(*source);
    textureWidth = source->width();
    textureHeight = source->height();
  }

  vertices_.clear();
  vertices_.reserve(mesh.Vertices().size());
  const float h = static_cast<float>(height_);
  for (const UIVertex& v : mesh.Vertices()) {
    const float cx = o.x + ax.x * v.position.x + ay.x * v.position.y;
    const float cy = o.y + ax.y * v.position.x + ay.y * v.position.y;
    SDL_Vertex out;
    out.position = SDL_FPoint{cx * scaleX_, h - cy * scaleY_};
    out.color = SDL_Color{ToByte(v.color.r * tint.r), ToByte(v.color.g * tint.g), ToByte(v.color.b * tint.b),
                          ToByte(v.color.a * tint.a)};
    // Texture rows run top to bottom; uvs run bottom to top.
    out.tex_coord = SDL_FPoint{v.uv0.x, 1.0f - v.uv0.y};
    vertices_.push_back(out);
  }
  // Copied into the member because Submit and AsBlit read the shared buffers, not the mesh.
  indices_.assign(mesh.Indices().begin(), mesh.Indices().end());
  const std::size_t drawn = Submit(texture, textureWidth, textureHeight);
  // A graphic counts as drawn only if SDL accepted at least some of its triangles.
  if (drawn > 0) {
    ++graphicsDrawn_;
    trianglesDrawn_ += drawn;
  }
}

// Tells whether the six indices from first form an upright rectangle of one colour showing a
// whole-texel region, and if so fills out for a texture copy. The caller must make sure that six
// indices are there. On false, the quad has to go out as triangles.
bool Renderer::AsBlit(std::size_t first, int textureWidth, int textureHeight, Blit& out) const {
  // Two triangles over four corners: (a, b, c) and (c, d, a), as VertexHelper::AddQuad makes them.
  const int* q = indices_.data() + first;
  // Indices 0, 1, 2, 2, 3, 0 pass: the second triangle starts where the first ended and closes on
  // its first corner. The four corners are then entries 0, 1, 2 and 4.
  if (q[3] != q[2] || q[5] != q[0]) return false;
  const int corner[4] = {q[0], q[1], q[2], q[4]};
  for (int k : corner) {
    if (k < 0 || static_cast<std::size_t>(k) >= vertices_.size()) return false;
  }
  const SDL_Vertex* v[4];
  for (int k = 0; k < 4; ++k) v[k] = &vertices_[static_cast<std::size_t>(corner[k])];
  float x0 = v[0]->position.x, x1 = x0, y0 = v[0]->position.y, y1 = y0;
  for (const SDL_Vertex* p : v) {
    x0 = std::min(x0, p->position.x);
    x1 = std::max(x1, p->position.x);
    y0 = std::min(y0, p->position.y);
    y1 = std::max(y1, p->position.y);
    const SDL_Color& c = p->color;
    const SDL_Color& c0 = v[0]->color;
    // A copy takes a single colour, set on the texture as a modulation, so a gradient has to stay
    // as triangles.
    if (c.r != c0.r || c.g != c0.g || c.b != c0.b || c.a != c0.a) return false;
  }
  if (!(x1 > x0) || !(y1 > y0)) return false;
  // Every corner on the rectangle's corners, each once; u follows x and v follows y alone.
  float uAt[2] = {0, 0}, vAt[2] = {0, 0};
  int seen = 0;
  for (const SDL_Vertex* p : v) {
    const bool right = p->position.x == x1, bottom = p->position.y == y1;
    // A rotated or skewed quad fails here, since some corner lies off the bounding box.
    if ((!right && p->position.x != x0) || (!bottom && p->position.y != y0)) return false;
    // Bits 0 to 3 stand for top-left, top-right, bottom-left and bottom-right. Only 0xF means that
    // all four corners are taken, so a quad with two vertices on one corner is refused.
    seen |= 1 << ((right ? 1 : 0) + (bottom ? 2 : 0));
  }
  if (seen != 0xF) return false;
  for (const SDL_Vertex* p : v) {
    const int xi = p->position.x == x1 ? 1 : 0, yi = p->position.y == y1 ? 1 : 0;
    // Bits 4 and 5 record that u is known for the left and right side, bits 6 and 7 that v is
    // known for the top and bottom. The first corner on a side stores its value and the other must
    // match it exactly, which rejects a texture turned by 90 degrees.
    if (p == v[0] || (seen & (0x10 << xi)) == 0) {
      uAt[xi] = p->tex_coord.x;
      seen |= 0x10 << xi;
    } else if (uAt[xi] != p->tex_coord.x) {
      return false;
    }
    if ((seen & (0x40 << yi)) == 0) {
      vAt[yi] = p->tex_coord.y;
      seen |= 0x40 << yi;
    } else if (vAt[yi] != p->tex_coord.y) {
      return false;
    }
  }
  // The region must lie on whole texels inside the texture: a copy's source is a pixel rect.
  const auto texel = [](float uv, int size, int& at) {
    const float t = uv * static_cast<float>(size);
    at = static_cast<int>(std::lround(t));
    // The tolerance absorbs float error only. On 64 texels, uv 0.25 is 16 and passes, while 0.26
    // is 16.64, which is 0.36 from the nearest texel, and fails.
    return std::fabs(t - static_cast<float>(at)) < 0.01f && at >= 0 && at <= size;
  };
  int u0, u1, t0, t1;
  if (!texel(uAt[0], textureWidth, u0) || !texel(uAt[1], textureWidth, u1) || !texel(vAt[0], textureHeight, t0) ||
      !texel(vAt[1], textureHeight, t1) || u0 == u1 || t0 == t1) {
    return false;
  }
  // The source rect needs a positive size, so mirroring moves into the flip flags: u from 32 to 0
  // gives x = 0, width 32 and a horizontal flip.
  out.source = SDL_Rect{std::min(u0, u1), std::min(t0, t1), std::abs(u1 - u0), std::abs(t1 - t0)};
  out.target = SDL_FRect{x0, y0, x1 - x0, y1 - y0};
  out.flip = static_cast<SDL_RendererFlip>((u1 < u0 ? SDL_FLIP_HORIZONTAL : 0) | (t1 < t0 ? SDL_FLIP_VERTICAL : 0));
  out.color = v[0]->color;
  return true;
}

// Draws what vertices_ and indices_ hold and returns the number of triangles SDL accepted. Quads
// that AsBlit refuses collect in pending_ and go out in one call, until a copy or the end forces a
// flush.
std::size_t Renderer::Submit(SDL_Texture* texture, int textureWidth, int textureHeight) {
  std::size_t drawn = 0;
  pending_.clear();
  const auto flush = [&] {
    if (pending_.empty()) return;
    if (SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()), pending_.data(),
                           static_cast<int>(pending_.size())) == 0) {
      drawn += pending_.size() / 3;
    }
    pending_.clear();
  };
  if (texture == nullptr) {
    // Swapping lends the indices to flush without copying them. Since flush clears pending_,
    // indices_ is empty after the second swap.
    pending_.swap(indices_);
    flush();
    pending_.swap(indices_);
    return drawn;
  }
  // Only full groups of six can be quads. With 15 indices, whole is 12 and the last three go
  // straight to pending_.
  const std::size_t whole = indices_.size() - indices_.size() % 6;
  Blit blit;
  for (std::size_t i = 0; i < indices_.size(); i += 6) {
    if (i < whole && AsBlit(i, textureWidth, textureHeight, blit)) {
      flush();  // keeps the drawing order
      SDL_SetTextureColorMod(texture, blit.color.r, blit.color.g, blit.color.b);
      SDL_SetTextureAlphaMod(texture, blit.color.a);
      const int failed = blit.flip == SDL_FLIP_NONE
                             ? SDL_RenderCopyF(renderer_, texture, &blit.source, &blit.target)
                             : SDL_RenderCopyExF(renderer_, texture, &blit.source, &blit.target, 0, nullptr, blit.flip);
      // A copy counts as the two triangles it replaces, so the total does not depend on the path
      // taken.
      if (failed == 0) drawn += 2;
    } else {
      pending_.insert(pending_.end(), indices_.begin() + static_cast<std::ptrdiff_t>(i),
                      indices_.begin() + static_cast<std::ptrdiff_t>(std::min(i + 6, indices_.size())));
    }
  }
  // Triangles take their colour from the vertices alone.
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  flush();
  return drawn;
}

void Renderer::DrawGuiLabels() {
  // The record keeps the latest frame that drew labels: a frame that drew none shows none.
  if (GUI::LabelsFrame() != Time::Frame() || GUI::Labels().empty()) {
    // Also needed on frames without labels, so that layouts no longer in use are dropped.
    guiLabels_.EndFrame();
    return;
  }
  // Screen size may differ from the output size, hence the scale; max avoids dividing by zero.
  const float scaleX = static_cast<float>(width_) / static_cast<float>(std::max(1, Screen::width()));
  const float scaleY = static_cast<float>(height_) / static_cast<float>(std::max(1, Screen::height()));
  ITextMeasurer* measurer = ITextMeasurer::Current();
  const auto generation = [measurer] { return measurer != nullptr ? measurer->atlasGeneration() : 0; };
  // A label that fills the atlas clears it, and the labels before it would point at lost glyphs:
  // build the frame's labels again then (once; the emptied atlas has room for one frame's text).
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::uint64_t before = generation();
    vertices_.clear();
    indices_.clear();
    for (const GuiLabelRecord& label : GUI::Labels()) guiLabels_.Add(label, scaleX, scaleY, vertices_, indices_);
    // An unchanged generation means that the uvs just collected all point into the present atlas.
    if (generation() == before) break;
  }
  guiLabels_.EndFrame();
  if (indices_.empty()) return;
  // Uploaded after the layouts: they may have put new glyphs into the atlas.
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  // Without a measurer the texture stays null, and Submit fills any quads with the label's plain
  // colour.
  if (measurer != nullptr) {
    if (Texture* atlas = measurer->atlasTexture().get()) {
      texture = TextureFor(*atlas);
      textureWidth = atlas->width();
      textureHeight = atlas->height();
    }
  }
  const std::size_t drawn = Submit(texture, textureWidth, textureHeight);
  if (drawn > 0) {
    guiLabelsDrawn_ = static_cast<int>(GUI::Labels().size());
    trianglesDrawn_ += drawn;
  }
}

// Returns the SDL copy of source, created and uploaded as needed, or null when it has no area or
// SDL cannot create the texture. The cache keeps ownership, so callers must not destroy the
// result.
SDL_Texture* Renderer::TextureFor(Texture& source) {
  if (source.width() <= 0 || source.height() <= 0) return nullptr;
  // Adds an empty entry on first use. If creation fails the entry stays without a texture until
  // SweepTextures removes it, and a later draw tries again.
  CachedTexture& cached = textures_[&source];
  // A freed texture's address may be reused by a new one: the handle tells them apart.
  if (cached.texture != nullptr && cached.source.get() != &source) {
    SDL_DestroyTexture(cached.texture);
    cached = CachedTexture{};
  }
  if (cached.texture == nullptr) {
    cached.source = Handle<Texture>(&source);
    cached.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, source.width(), source.height());
    if (cached.texture == nullptr) return nullptr;
    SDL_SetTextureBlendMode(cached.texture, SDL_BLENDMODE_BLEND);
    // Stretched pictures are filtered, not blocky. SDL's software renderer filters the quads it
    // draws as scaled blits (axis-aligned, one colour); other triangles it samples nearest.
    SDL_SetTextureScaleMode(cached.texture, SDL_ScaleModeLinear);
    cached.revision = source.revision() + 1;  // forces the first upload
  }
  // A new entry for a source at revision 4 holds 5, so it uploads here and then stores 4. After
  // that, unchanged textures cost no upload.
  if (cached.revision != source.revision()) {
    SDL_UpdateTexture(cached.texture, nullptr, source.Pixels().data(), source.width() * 4);
    cached.revision = source.revision();
    ++textureUploads_;
  }
  cached.lastFrame = frame_;
  return cached.texture;
}

// Drops entries whose source texture is gone, along with those that never got an SDL texture.
// Textures that are alive but unused are kept.
void Renderer::SweepTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (!it->second.source || it->second.texture == nullptr) {
      if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

std::unique_ptr<Texture> Renderer::Capture() const {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), width_ * 4) != 0) {
    throw std::runtime_error(std::string("cannot read the screen: ") + SDL_GetError());
  }
  // The screen is opaque; a window renderer may leave alpha undefined.
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  return std::make_unique<Texture>(width_, height_, std::move(pixels));
}

// Reverses the scaling and y flip used for drawing, based on the first active root canvas. In an
// 800x600 output with a 1600x1200 reference, (200, 150) becomes (400, 900). Without a canvas only
// y is flipped, giving (200, 450).
Vector2 Renderer::ScreenToCanvas(float x, float y) const {
  Vector2 resolution{static_cast<float>(width_), static_cast<float>(height_)};
  const std::vector<Canvas*> canvases = Canvas::ActiveRootCanvases();
  if (!canvases.empty()) resolution = canvases.front()->referenceResolution();
  return {x * resolution.x / static_cast<float>(width_),
          (static_cast<float>(height_) - y) * resolution.y / static_cast<float>(height_)};
}
