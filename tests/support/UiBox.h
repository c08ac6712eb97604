#pragma once
// The one helper the UI and render suites lay their screens out with.
#include <string>

#include "platform/core/SceneObject.h"
#include "platform/ui/RectTransform.h"

namespace test_support {

// An object with its bottom-left corner at (x, y) of its parent (anchors and pivot at the
// parent's bottom-left) and the given size.
inline SceneObject* Box(const std::string& name, Transform& parent, float x, float y, float w, float h) {
  SceneObject* o = SceneObject::CreateWith<RectTransform>(name, &parent);
  auto& rt = static_cast<RectTransform&>(o->transform());
  rt.SetAnchorMin({0, 0});
  rt.SetAnchorMax({0, 0});
  rt.SetPivot({0, 0});
  rt.SetAnchoredPosition({x, y});
  rt.SetSizeDelta({w, h});
  return o;
}

}  // namespace test_support
