/*
 * Keeps a UI tree laid out and drawn at the right size. In each GUI pass the root canvas lets its
 * scaler set resolution and scale, then rebuilds dirty graphics in three steps: layout, clipping,
 * geometry. The order matters, because a change of scale dirties graphics that the same pass must
 * still rebuild. Nested canvases leave this work to their root, and ActiveRootCanvases gives the
 * order that raycasts walk backwards.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/IClipper.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIValueText.h"

// The function-local static makes the registration run once, on the first call. scaleFactor_ is
// not registered: it is derived state, which a CanvasScaler hands in again through SetScale.
const TypeInfo& Canvas::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<Canvas, Component>("Canvas")
                                    .Field("referenceResolution", &Canvas::referenceResolution_)
                                    .Field("sortingOrder", &Canvas::sortingOrder_)
                                    .Done();
  return type;
}

void Canvas::SetReferenceResolution(Vector2 resolution) {
  if (!std::isfinite(resolution.x) || !std::isfinite(resolution.y) || !(resolution.x > 0) || !(resolution.y > 0)) {
    throw ArgumentOutOfRangeError("a canvas resolution must be positive and finite");
  }
  // CanvasScaler::Apply comes through here in every GUI pass, so without this exit an unchanged
  // screen would lay out the whole tree each time.
  if (resolution == referenceResolution_) return;
  referenceResolution_ = resolution;
  if (RectTransform* rt = rectTransform()) rt->RefreshLayout();
}

void Canvas::SetScale(float scaleFactor, Vector2 resolution) {
  if (!std::isfinite(scaleFactor) || !(scaleFactor > 0)) {
    throw ArgumentOutOfRangeError("a canvas scale must be positive and finite");
  }
  // The scale is checked before this call and the resolution inside it, so a bad argument throws
  // before either value is stored.
  SetReferenceResolution(resolution);
  if (scaleFactor == scaleFactor_) return;
  scaleFactor_ = scaleFactor;
  std::vector<Handle<Graphic>> graphics;
  for (Graphic* g : sceneObject().GetComponentsInTree<Graphic>(true)) graphics.emplace_back(g);
  for (const auto& g : graphics) {
    if (g) g->SetAllDirty();
  }
}

// The walk starts at the parent, so this canvas does not count itself. Whether an ancestor canvas
// is enabled is not asked: a disabled one still makes this canvas nested.
bool Canvas::isRootCanvas() const {
  for (SceneObject* o = sceneObject().Parent(); o != nullptr; o = o->Parent()) {
    if (o->GetComponent<Canvas>() != nullptr) return false;
  }
  return true;
}

// Walks to the top without stopping and keeps the last canvas found, so the outermost wins: for A
// above B above C, a call on C gives A. Without a canvas above, the result is this one.
Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  for (SceneObject* o = sceneObject().Parent(); o != nullptr; o = o->Parent()) {
    if (Canvas* c = o->GetComponent<Canvas>()) root = c;
  }
  return root;
}

RectTransform* Canvas::rectTransform() const { return dynamic_cast<RectTransform*>(&transform()); }

void Canvas::Created() {
  if (RectTransform* rt = rectTransform()) {
    rt->RefreshLayout();
  } else {
    Log::Warning("Canvas on '" + sceneObject().name() +
                 "' has no RectTransform: make UI objects with SceneObject::CreateWith<RectTransform>");
  }
}

void Canvas::GuiPass() {
  // The root's tree search also reaches graphics below nested canvases, so a pass here would go
  // over them twice.
  if (!isRootCanvas()) return;
  if (CanvasScaler* scaler = sceneObject().GetComponent<CanvasScaler>()) scaler->Apply();
  RebuildGraphics();
}

void Canvas::RebuildGraphics() {
  SHELL_CHECK_FRAME_THREAD("Canvas::RebuildGraphics");
  // Rebuild code may destroy graphics, so the list holds weak handles, which both loops test again
  // before use.
  std::vector<Handle<Graphic>> graphics;
  for (Graphic* g : sceneObject().GetComponentsInTree<Graphic>()) graphics.emplace_back(g);
  // An exception ends the remaining steps for that graphic only, including its completion call.
  // Anything not derived from std::exception still leaves RebuildGraphics.
  const auto guarded = [](Graphic& g, const char* step, auto&& work) {
    try {
      work();
    } catch (const std::exception& e) {
      Log::Exception(e.what(), std::string("in ") + g.Type().Name() + "." + step + " of '" + g.sceneObject().name() + "'");
    }
  };
  for (const auto& h : graphics) {
    Graphic* g = h.get();
    if (g == nullptr || !g->IsActiveAndEnabled() || !g->IsLayoutDirty()) continue;
    guarded(*g, "Rebuild", [&] {
      g->Rebuild(CanvasUpdate::Prelayout);
      g->Rebuild(CanvasUpdate::Layout);
      g->Rebuild(CanvasUpdate::PostLayout);
      g->LayoutComplete();
    });
  }
  // Clipping decides what is culled; it goes after the layout (which places the graphics) and
  // before the geometry, so that every graphic drawn this frame has been rebuilt for its content.
  for (Component* c : sceneObject().GetComponentsInTree<Component>()) {
    auto* clipper = dynamic_cast<IClipper*>(c);
    if (clipper == nullptr || !c->IsActiveAndEnabled()) continue;
    try {
      clipper->PerformClipping();
    } catch (const std::exception& e) {
      Log::Exception(e.what(), std::string("in ") + c->Type().Name() + ".PerformClipping of '" + c->sceneObject().name() + "'");
    }
  }
  for (const auto& h : graphics) {
    Graphic* g = h.get();
    // A culled graphic is passed over before its dirty flags are looked at, so its completion call
    // waits for a pass in which it is visible.
    if (g == nullptr || !g->IsActiveAndEnabled() || g->culled()) continue;
    if (!g->IsVerticesDirty() && !g->IsMaterialDirty()) continue;
    guarded(*g, "Rebuild", [&] {
      g->Rebuild(CanvasUpdate::PreRender);
      g->Rebuild(CanvasUpdate::LatePreRender);
      g->GraphicUpdateComplete();
    });
  }
}

std::vector<Canvas*> Canvas::ActiveRootCanvases() {
  std::vector<Canvas*> canvases;
  for (const auto& root : Engine::Current().Roots()) {
    if (!root->IsAlive() || !root->ActiveInHierarchy()) continue;
    for (Canvas* c : root->GetComponentsInTree<Canvas>()) {
      if (c->IsActiveAndEnabled() && c->isRootCanvas()) canvases.push_back(c);
    }
  }
  // The sort must be stable to keep the roots' order among equals: orders 1, 0, 0 come out as
  // second, third, first.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
  return canvases;
}
