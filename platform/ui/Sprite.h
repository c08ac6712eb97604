#pragma once
#include <memory>
#include <string>

#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "platform/core/Texture.h"
#include "platform/ui/UIGeometry.h"

// A region of a texture drawn by an Image. Sprite pixels are counted from the texture's
// bottom-left corner, y up (the texture's rows are stored top to bottom). Owned by whoever made
// it (the asset service, a screen's builder); images hold weak handles. Immutable once made.
class Sprite : public Object {
  SHELL_OBJECT_TYPE(Sprite)

 public:
  // ArgumentOutOfRangeError when the rect is empty, leaves a present texture, or the border
  // (left, bottom, right, top in pixels) is negative or wider than the rect.
  static std::unique_ptr<Sprite> Create(Handle<Texture> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                                        Vector4 border = {}, std::string name = {});
  // The whole texture.
  static std::unique_ptr<Sprite> Create(Texture& texture);

  // The name a sprite atlas finds it by; empty for sprites made without one.
  const std::string& name() const { return name_; }
  const Handle<Texture>& texture() const { return texture_; }
  Rect rect() const { return rect_; }
  // Normalised within rect: (0.5, 0.5) is the centre.
  Vector2 pivot() const { return pivot_; }
  Vector4 border() const { return border_; }
  // rect in texture coordinates (0..1); the whole unit square when the texture is gone.
  Rect UvRect() const;
  // Alpha (0..1) at a normalised point of the rect; 1 when the texture is gone.
  float AlphaAt(Vector2 normalized) const;

 private:
  Sprite(Handle<Texture> texture, Rect rect, Vector2 pivot, Vector4 border, std::string name);
  Handle<Texture> texture_;
  Rect rect_;
  Vector2 pivot_;
  Vector4 border_;
  std::string name_;
};
