/*
 * Turns a sprite, or a plain coloured quad, into mesh data and answers layout and pointer queries
 * about it. Visual setters ignore an unchanged value, otherwise store it and mark what must be
 * rebuilt; the rebuild then calls OnPopulateMesh, which takes its rectangle from DrawingRect and
 * passes it to an Add helper chosen by the image type. Pointer tests measure against the same
 * DrawingRect, so hits follow the fitted sprite and not the whole rect. Positions are in local
 * space, and uvs stay inside the sprite's region of its texture.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/RectTransform.h"

// The local static makes registration run once, on the first call. Fields are bound by member
// pointer, so a value written through them bypasses the setters with their clamping and dirty
// marks; OnAfterDeserialize makes up for that.
const TypeInfo& Image::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<Image, MaskableGraphic>("Image")
                                    .Field("sprite", &Image::sprite_)
                                    .Field("type", &Image::type_)
                                    .Field("preserveAspect", &Image::preserveAspect_)
                                    .Field("useSpriteMesh", &Image::useSpriteMesh_)
                                    .Field("fillMethod", &Image::fillMethod_)
                                    .Field("fillAmount", &Image::fillAmount_)
                                    .Field("alphaHitTestMinimumThreshold", &Image::alphaHitTestMinimumThreshold_)
                                    .Method("SetFillAmount", &Image::SetFillAmount)
                                    .Done();
  return type;
}

void Image::SetSprite(Handle<Sprite> sprite) {
  if (sprite_.get() == sprite.get()) return;
  sprite_ = std::move(sprite);
  // A new sprite can change the texture, the uvs and the preferred size, so material, geometry and
  // layout are all marked.
  SetAllDirty();
}

void Image::SetType(ImageType type) {
  if (type_ == type) return;
  type_ = type;
  SetVerticesDirty();
  // Layout depends on the type too: the preferred size switches between the sprite's pixels and
  // its borders.
  SetLayoutDirty();
}

void Image::SetPreserveAspect(bool value) {
  if (preserveAspect_ == value) return;
  preserveAspect_ = value;
  SetVerticesDirty();
}

void Image::SetUseSpriteMesh(bool value) {
  if (useSpriteMesh_ == value) return;
  useSpriteMesh_ = value;
  SetVerticesDirty();
}

void Image::SetFillMethod(FillMethod method) {
  if (fillMethod_ == method) return;
  fillMethod_ = method;
  SetVerticesDirty();
}

void Image::SetFillAmount(float amount) {
  // Must come before the clamp: NaN compares false with both bounds, so std::clamp would return it
  // and it would be stored.
  if (std::isnan(amount)) throw ArgumentOutOfRangeError("fill amount must be a number");
  amount = std::clamp(amount, 0.0f, 1.0f);
  if (fillAmount_ == amount) return;
  fillAmount_ = amount;
  SetVerticesDirty();
}

void Image::SetAlphaHitTestMinimumThreshold(float threshold) {
  if (std::isnan(threshold)) throw ArgumentOutOfRangeError("alpha hit-test threshold must be a number");
  // Nothing is marked dirty because the mesh does not depend on the threshold; it is read afresh
  // at each pointer test. It is not clamped, and values outside 0 to 1 have their own meaning
  // there.
  alphaHitTestMinimumThreshold_ = threshold;
}

Handle<Texture> Image::mainTexture() const {
  if (const Sprite* s = sprite_.get()) return s->texture();
  return {};
}

// Fits the sprite's aspect ratio inside the rect and shares out the spare space by the pivot. A
// square sprite in a 200 by 100 rect has ratio 1 against 2, so the width becomes 100 and x moves
// by 100 * pivot.x, which is 50 for a centred pivot.
Rect Image::DrawingRect() const {
  const RectTransform* rt = rectTransform();
  if (rt == nullptr) return {};
  Rect r = rt->rect();
  const Sprite* s = sprite_.get();
  // Sliced and Tiled ignore preserveAspect. An empty or negative rect is returned as it is, which
  // also keeps the ratio below from dividing by a zero height.
  if (!preserveAspect_ || s == nullptr || (type_ != ImageType::Simple && type_ != ImageType::Filled) || r.width <= 0 ||
      r.height <= 0) {
    return r;
  }
  const float spriteRatio = s->rect().width / s->rect().height;
  const float rectRatio = r.width / r.height;
  const Vector2 pivot = rt->pivot();
  if (spriteRatio > rectRatio) {
    const float h = r.width / spriteRatio;
    r.y += (r.height - h) * pivot.y;
    r.height = h;
  } else {
    const float w = r.height * spriteRatio;
    r.x += (r.width - w) * pivot.x;
    r.width = w;
  }
  return r;
}

void Image::AddSimple(VertexHelper& vh, Rect d, Rect uv, Color c) const {
  vh.AddQuad({{{d.xMin(), d.yMin(), 0}, c, {uv.xMin(), uv.yMin()}},
              {{d.xMin(), d.yMax(), 0}, c, {uv.xMin(), uv.yMax()}},
              {{d.xMax(), d.yMax(), 0}, c, {uv.xMax(), uv.yMax()}},
              {{d.xMax(), d.yMin(), 0}, c, {uv.xMax(), uv.yMin()}}});
}

// Cuts the rect and the uvs at four lines per axis and emits up to nine quads. The border is used
// as x left, y bottom, z right, w top. With 10-pixel side borders, a width of 100 gives cuts at 0,
// 10, 90 and 100; a width of 10 gives sx 0.5 and cuts at 0, 5, 5 and 10, so the middle column is
// skipped.
void Image::AddSliced(VertexHelper& vh, Rect d, const Sprite& sprite, Color c) const {
  const Vector4 b = sprite.border();
  const Rect uv = sprite.UvRect();
  const Rect px = sprite.rect();
  // Borders larger than the rect shrink together so the corners still meet.
  const float sx = (b.x + b.z) > d.width && (b.x + b.z) > 0 ? d.width / (b.x + b.z) : 1.0f;
  const float sy = (b.y + b.w) > d.height && (b.y + b.w) > 0 ? d.height / (b.y + b.w) : 1.0f;
  const float xs[4] = {d.xMin(), d.xMin() + b.x * sx, d.xMax() - b.z * sx, d.xMax()};
  const float ys[4] = {d.yMin(), d.yMin() + b.y * sy, d.yMax() - b.w * sy, d.yMax()};
  // The uv cuts use the unscaled border as a share of the sprite's pixels, so shrunken corners
  // still show their whole artwork.
  const float us[4] = {uv.xMin(), uv.xMin() + uv.width * b.x / px.width, uv.xMax() - uv.width * b.z / px.width, uv.xMax()};
  const float vs[4] = {uv.yMin(), uv.yMin() + uv.height * b.y / px.height, uv.yMax() - uv.height * b.w / px.height,
                       uv.yMax()};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;  // an empty slice
      AddSimple(vh, Rect{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]},
                Rect{us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]}, c);
    }
  }
}

// Returns false, before adding any quad, when the tile count is over the limit; an empty rect
// counts as success with nothing drawn. A width of 250 with 100-pixel tiles takes 3 columns, the
// last 50 wide with half the uv width, so the sprite is cut and not squeezed.
bool Image::AddTiled(VertexHelper& vh, Rect d, const Sprite& sprite, Color c) const {
  const Rect uv = sprite.UvRect();
  const float tw = sprite.rect().width;
  const float th = sprite.rect().height;
  if (d.width <= 0 || d.height <= 0) return true;
  const double nx = std::ceil(d.width / tw);
  const double ny = std::ceil(d.height / th);
  // Compared as doubles before the casts below, since a huge count would not fit an int.
  if (nx * ny > MAX_TILES) return false;
  // Integer steps: adding a tile size to a large float coordinate may not advance it.
  const int cols = static_cast<int>(nx);
  const int rows = static_cast<int>(ny);
  for (int j = 0; j < rows; ++j) {
    const float y = d.yMin() + th * static_cast<float>(j);
    const float h = std::min(th, d.yMax() - y);
    for (int i = 0; i < cols; ++i) {
      const float x = d.xMin() + tw * static_cast<float>(i);
      const float w = std::min(tw, d.xMax() - x);
      // Rounding in the positions can leave the last row or column without any size.
      if (w <= 0 || h <= 0) continue;
      AddSimple(vh, Rect{x, y, w, h}, Rect{uv.x, uv.y, uv.width * w / tw, uv.height * h / th}, c);
    }
  }
  return true;
}

void Image::OnPopulateMesh(VertexHelper& toFill) {
  toFill.Clear();
  // The mesh has already been cleared, so without a rect transform nothing is drawn.
  if (rectTransform() == nullptr) return;
  const Rect drawn = DrawingRect();
  const Color c = color();
  const Sprite* s = sprite_.get();
  const Rect uv = s != nullptr ? s->UvRect() : Rect{0, 0, 1, 1};
  switch (type_) {
    case ImageType::Simple:
      AddSimple(toFill, drawn, uv, c);
      break;
    case ImageType::Sliced:
      if (s != nullptr && !(s->border() == Vector4{})) {
        AddSliced(toFill, drawn, *s, c);
      } else {
        AddSimple(toFill, drawn, uv, c);
      }
      break;
    case ImageType::Tiled:
      if (s == nullptr) {
        AddSimple(toFill, drawn, uv, c);
      } else if (!AddTiled(toFill, drawn, *s, c)) {
        Log::Warning("Image on '" + sceneObject().name() + "' would need more than " + std::to_string(MAX_TILES) +
                     " tiles; drawn stretched instead");
        toFill.Clear();
        AddSimple(toFill, drawn, uv, c);
      }
      break;
    case ImageType::Filled: {
      // A zero fill leaves the mesh empty instead of adding a quad without area.
      if (fillAmount_ <= 0) break;
      Rect d = drawn;
      Rect u = uv;
      // Rect and uv shrink by the same fraction, so the sprite is cropped. At 0.25 a drawn width
      // of 200 becomes 50 and shows the first quarter of the uv range. The fraction is of the
      // fitted rectangle when preserveAspect is on.
      if (fillMethod_ == FillMethod::Horizontal) {
        d.width *= fillAmount_;
        u.width *= fillAmount_;
      } else {
        d.height *= fillAmount_;
        u.height *= fillAmount_;
      }
      AddSimple(toFill, d, u, c);
      break;
    }
  }
}

void Image::SetNativeSize() {
  const Sprite* s = sprite_.get();
  RectTransform* rt = rectTransform();
  if (s == nullptr || rt == nullptr) return;
  rt->SetSizeWithCurrentAnchors(RectAxis::Horizontal, s->rect().width);
  rt->SetSizeWithCurrentAnchors(RectAxis::Vertical, s->rect().height);
  SetAllDirty();
}

void Image::OnBeforeSerialize() {}

void Image::OnAfterDeserialize() {
  // A loaded NaN becomes a full fill here, where SetFillAmount would throw.
  fillAmount_ = std::isnan(fillAmount_) ? 1.0f : std::clamp(fillAmount_, 0.0f, 1.0f);
  SetAllDirty();
}

void Image::CalculateLayoutInputHorizontal() {}
void Image::CalculateLayoutInputVertical() {}

float Image::minWidth() { return 0; }

float Image::preferredWidth() {
  const Sprite* s = sprite_.get();
  if (s == nullptr) return 0;
  // These types ask only for room for their borders, because the middle can stretch or repeat to
  // any size.
  if (type_ == ImageType::Sliced || type_ == ImageType::Tiled) return s->border().x + s->border().z;
  return s->rect().width;
}

float Image::flexibleWidth() { return -1; }
float Image::minHeight() { return 0; }

float Image::preferredHeight() {
  const Sprite* s = sprite_.get();
  if (s == nullptr) return 0;
  if (type_ == ImageType::Sliced || type_ == ImageType::Tiled) return s->border().y + s->border().w;
  return s->rect().height;
}

float Image::flexibleHeight() { return -1; }
int Image::layoutPriority() { return 0; }

// Maps the screen point into the drawn rectangle as a 0 to 1 position and compares the sprite's
// alpha there with the threshold. The cheap answers come first, so a threshold of 0 or less
// accepts without mapping the point.
bool Image::IsRaycastLocationValid(Vector2 screenPoint, const Camera*) {
  if (alphaHitTestMinimumThreshold_ <= 0) return true;
  // Tested before the sprite, so a threshold above 1 refuses every point even on an image without
  // one.
  if (alphaHitTestMinimumThreshold_ > 1) return false;
  const Sprite* s = sprite_.get();
  const RectTransform* rt = rectTransform();
  if (s == nullptr || rt == nullptr) return true;
  const auto local = rt->WorldToLocal(screenPoint);
  const Rect d = DrawingRect();
  if (!local || d.width <= 0 || d.height <= 0) return false;
  const Vector2 n{(local->x - d.x) / d.width, (local->y - d.y) / d.height};
  // Points in the margins left by preserveAspect fall outside 0 to 1 and are refused.
  if (n.x < 0 || n.x > 1 || n.y < 0 || n.y > 1) return false;
  // The unfilled part does not catch the pointer: with a horizontal fill of 0.25, a point at n.x
  // 0.3 is refused.
  if (type_ == ImageType::Filled && (fillMethod_ == FillMethod::Horizontal ? n.x : n.y) > fillAmount_) return false;
  return s->AlphaAt(n) >= alphaHitTestMinimumThreshold_;
}
