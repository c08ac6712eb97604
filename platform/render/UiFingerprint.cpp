/*
 * Folds the UI's state into one 64-bit running hash, passed by reference through the whole
 * traversal. Of seeds it, takes the root canvases in the order given, lets Walk descend each tree
 * and Mix add each graphic, then appends the GUI labels. Each step depends on the hash so far, so
 * the same items in another order normally give another result. Objects count by address as well
 * as by content.
 */
#include "platform/render/UiFingerprint.h"

#include <cstring>
#include <string_view>

#include "platform/anim/GUI.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/IClipper.h"
#include "platform/ui/MaskableGraphic.h"
#include "platform/ui/RectTransform.h"

namespace {
// FNV-1a over raw bytes: stable within a run, which is all a change check needs.
void MixBytes(std::uint64_t& hash, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
}
// Hashes the object's own bytes, so T must have no padding and own no outside memory. Text
// therefore goes through MixBytes with its characters instead.
template <typename T>
void MixValue(std::uint64_t& hash, const T& value) {
  MixBytes(hash, &value, sizeof value);
}
void MixFloats(std::uint64_t& hash, std::initializer_list<float> values) {
  for (float v : values) MixValue(hash, v);
}
}  // namespace

std::uint64_t UiFingerprint::Of() {
  std::uint64_t hash = 14695981039346656037ull;
  for (Canvas* canvas : Canvas::ActiveRootCanvases()) {
    MixValue(hash, static_cast<const void*>(canvas));
    const Vector2 resolution = canvas->referenceResolution();
    MixFloats(hash, {resolution.x, resolution.y});
    Walk(canvas->sceneObject(), hash);
  }
  // Labels recorded under another frame number are stale and must not count.
  if (GUI::LabelsFrame() == Time::Frame()) {
    for (const GuiLabelRecord& label : GUI::Labels()) {
      MixBytes(hash, label.text.data(), label.text.size());
      MixFloats(hash, {label.rect.x, label.rect.y, label.rect.width, label.rect.height, label.color.r, label.color.g,
                       label.color.b, label.color.a, label.style.textColor.r, label.style.textColor.g,
                       label.style.textColor.b, label.style.textColor.a});
      MixValue(hash, label.style.fontSize);
    }
  }
  return hash;
}

void UiFingerprint::Walk(const SceneObject& object, std::uint64_t& hash) {
  if (!object.IsAlive() || !object.activeSelf()) return;
  for (Component* c : object.Components()) {
    if (auto* clipper = dynamic_cast<IClipper*>(c); clipper != nullptr && c->IsActiveAndEnabled()) {
      const Rect r = clipper->CanvasClipRect();
      MixFloats(hash, {r.x, r.y, r.width, r.height});
    }
  }
  for (Graphic* g : object.GetComponents<Graphic>()) {
    if (g->IsActiveAndEnabled() && !g->culled()) Mix(*g, hash);
  }
  const int children = object.ChildCount();
  // Mixed before the children, so the same graphics nested differently feed different bytes.
  MixValue(hash, children);
  for (int i = 0; i < children; ++i) Walk(*object.Child(i), hash);
}

void UiFingerprint::Mix(const Graphic& graphic, std::uint64_t& hash) {
  MixValue(hash, static_cast<const void*>(&graphic));
  if (const RectTransform* rt = graphic.rectTransform()) {
    // Three mapped points pin down an affine placement in x and y: position, rotation, scale and
    // skew. With scale 2 at (10, 5) they are (10, 5), (12, 5) and (10, 7).
    const Vector3 o = rt->LocalToWorld({0, 0, 0});
    const Vector3 ax = rt->LocalToWorld({1, 0, 0});
    const Vector3 ay = rt->LocalToWorld({0, 1, 0});
    MixFloats(hash, {o.x, o.y, ax.x, ax.y, ay.x, ay.y});
  }
  const Color tint = graphic.rendererColor();
  MixFloats(hash, {tint.r, tint.g, tint.b, tint.a});
  if (const Texture* texture = graphic.mainTexture().get()) {
    MixValue(hash, static_cast<const void*>(texture));
    // The address alone would miss new pixels in the same texture object.
    MixValue(hash, texture->revision());
  }
  if (const auto* maskable = dynamic_cast<const MaskableGraphic*>(&graphic); maskable != nullptr && maskable->clipping()) {
    const Rect r = maskable->clipRect();
    MixFloats(hash, {r.x, r.y, r.width, r.height});
  }
  const VertexHelper& mesh = graphic.mesh();
  for (const UIVertex& v : mesh.Vertices()) {
    MixFloats(hash, {v.position.x, v.position.y, v.color.r, v.color.g, v.color.b, v.color.a, v.uv0.x, v.uv0.y});
  }
  // The same vertices can be joined into different triangles, so the indices count too.
  MixBytes(hash, mesh.Indices().data(), mesh.Indices().size() * sizeof(mesh.Indices()[0]));
}
