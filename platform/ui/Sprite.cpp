/*
 * Checks a sprite's geometry when it is made, then answers where it lies on its texture and how
 * opaque it is at a point. The whole-texture Create forwards to the full one, which does the
 * checking; the constructor does none. UvRect and AlphaAt look the texture up through the weak
 * handle on each call, since it can go while the sprite lives, and fall back to fixed answers
 * then.
 */
#include "platform/ui/Sprite.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Errors.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& Sprite::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<Sprite, Object>("Sprite").Done();
  return type;
}

Sprite::Sprite(Handle<Texture> texture, Rect rect, Vector2 pivot, Vector4 border, std::string name)
    : texture_(std::move(texture)), rect_(rect), pivot_(pivot), border_(border), name_(std::move(name)) {}

std::unique_ptr<Sprite> Sprite::Create(Handle<Texture> texture, Rect rect, Vector2 pivot, Vector4 border,
                                       std::string name) {
  const auto finite = [](float f) { return std::isfinite(f); };
  // Written as !(width > 0) so that NaN is refused too; width <= 0 would let it through.
  if (!finite(rect.x) || !finite(rect.y) || !(rect.width > 0) || !(rect.height > 0) || !finite(rect.width) ||
      !finite(rect.height)) {
    throw ArgumentOutOfRangeError("a sprite needs a non-empty, finite rect");
  }
  if (const Texture* t = texture.get()) {
    if (rect.x < 0 || rect.y < 0 || rect.xMax() > static_cast<float>(t->width()) ||
        rect.yMax() > static_cast<float>(t->height())) {
      throw ArgumentOutOfRangeError("sprite rect leaves its " + std::to_string(t->width()) + "x" +
                                    std::to_string(t->height()) + " texture");
    }
  }
  // A pivot outside 0..1 is accepted.
  if (!finite(pivot.x) || !finite(pivot.y)) throw ArgumentOutOfRangeError("sprite pivot must be finite");
  // Opposite borders may meet but not overlap: in a rect 30 wide, 10 and 20 pass, 10 and 21 throw.
  if (!(border.x >= 0) || !(border.y >= 0) || !(border.z >= 0) || !(border.w >= 0) ||
      border.x + border.z > rect.width || border.y + border.w > rect.height) {
    throw ArgumentOutOfRangeError("sprite border must be non-negative and fit inside the rect");
  }
  return std::unique_ptr<Sprite>(new Sprite(std::move(texture), rect, pivot, border, std::move(name)));
}

std::unique_ptr<Sprite> Sprite::Create(Texture& texture) {
  return Create(Handle<Texture>(&texture),
                Rect{0, 0, static_cast<float>(texture.width()), static_cast<float>(texture.height())});
}

Rect Sprite::UvRect() const {
  const Texture* t = texture_.get();
  if (t == nullptr || t->width() == 0 || t->height() == 0) return {0, 0, 1, 1};
  const float w = static_cast<float>(t->width());
  const float h = static_cast<float>(t->height());
  return {rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h};
}

float Sprite::AlphaAt(Vector2 normalized) const {
  const Texture* t = texture_.get();
  if (t == nullptr || t->width() == 0 || t->height() == 0) return 1;
  const float px = rect_.x + std::clamp(normalized.x, 0.0f, 1.0f) * rect_.width;
  const float py = rect_.y + std::clamp(normalized.y, 0.0f, 1.0f) * rect_.height;
  // A point at 1 on a rect touching the texture's far edge lands one past the last pixel: on a
  // texture 64 wide px is 64, clamped to 63.
  const int x = std::clamp(static_cast<int>(std::floor(px)), 0, t->width() - 1);
  const int yUp = std::clamp(static_cast<int>(std::floor(py)), 0, t->height() - 1);
  // Texture rows run top to bottom.
  return static_cast<float>(t->PixelAt(x, t->height() - 1 - yUp) & 0xffu) / 255.0f;
}
