#pragma once

class Component;
class Object;

// Remaps object references held in designer values that are not plain Handle<> fields (the
// designer listeners of UI events) when a subtree is cloned.
//
// SceneObject::Clone builds the whole copy, detached from the scene, before it copies any field,
// and keeps the live children and live components in their order. So while a field is being
// copied, walking up from the copy's component to the detached top, and as many steps up from the
// original's component, finds the subtree being cloned; a reference into it maps to the object at
// the same place in the copy.
class SubtreeRemap {
 public:
  // `source` held the reference, `copy` is receiving it. Returns target itself when no clone is in
  // progress (the copy is in the scene), or when target lies outside the cloned subtree.
  static Object* Map(Object* target, const Component& source, const Component& copy);
};
