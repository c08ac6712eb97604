/*
 * Opens a scene object's Transform to script code: its placement, its place among siblings, and
 * lookups in the tree. Nearly everything is bound straight to the host class; the one adapter
 * exists to give SetParent a shorter form.
 */
#include "platform/core/Transform.h"
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/bindings/Bindings.h"

namespace {
// Leaves the rest of the host's SetParent arguments at their defaults. The full signature is
// registered under the same name, so scripts can pass them when they matter.
void SetParent(Transform& t, Transform* parent) { t.SetParent(parent); }
}  // namespace

void BindTransform() {
  // World rotation, parent and childCount are read-only here. A script turns an object through
  // localRotation and moves it in the tree through SetParent, not by assigning parent.
  ScriptBinding<Transform>()
      .Summary("position, rotation, scale and place in the tree of a scene object")
      .Property<&Transform::LocalPosition, &Transform::SetLocalPosition>("localPosition")
      .Property<&Transform::LocalRotation, &Transform::SetLocalRotation>("localRotation")
      .Property<&Transform::LocalScale, &Transform::SetLocalScale>("localScale")
      .Property<&Transform::Position, &Transform::SetPosition>("position")
      .Property<&Transform::Rotation>("rotation")
      .Property<&Transform::Parent>("parent")
      .Property<&Transform::ChildCount>("childCount")
      .Property<&Transform::SiblingIndex, &Transform::SetSiblingIndex>("siblingIndex")
      .Method<&SetParent>("SetParent")
      .Method<&Transform::SetParent>("SetParent")
      .Method<&Transform::GetChild>("GetChild")
      .Method<&Transform::Find>("Find")
      .Method<&Transform::TransformPoint>("TransformPoint")
      .Method<&Transform::SetAsFirstSibling>("SetAsFirstSibling")
      .Method<&Transform::SetAsLastSibling>("SetAsLastSibling")
      .Method<&Transform::IsChildOf>("IsChildOf");
}
