/*
 * Exposes a scene object's placement and its position in the tree to scripts. Nearly all entries
 * bind Transform's members directly; a single wrapper supplies the short form of SetParent.
 */
#include "platform/core/Transform.h"
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/bindings/Bindings.h"

namespace {
// Leaves keepWorldPosition at the member's default, which the member's address alone couldn't do.
// Take a child at local (1, 0, 0) moved from the root to an unrotated, unscaled parent at (10, 0,
// 0): this form keeps the local value and the child lands at world (11, 0, 0), while
// keepWorldPosition true leaves it at (1, 0, 0) with local (-9, 0, 0).
void SetParent(Transform& t, Transform* parent) { t.SetParent(parent); }
}  // namespace

void BindTransform() {
  // rotation, parent and childCount have no setters: scripts turn an object through localRotation
  // and move it in the tree with SetParent. With three children GetChild takes 0 to 2 and throws
  // at 3, whereas Find reports a missing path with nil.
  ScriptBinding<Transform>()
      .Summary("position, rotation, scale and place in the tree of a scene object")
      .Property<&Transform::LocalPosition, &Transform::SetLocalPosition>("localPosition")
      .Doc("the position relative to the parent")
      .Property<&Transform::LocalRotation, &Transform::SetLocalRotation>("localRotation")
      .Doc("the rotation relative to the parent")
      .Property<&Transform::LocalScale, &Transform::SetLocalScale>("localScale")
      .Doc("the scale relative to the parent")
      .Property<&Transform::Position, &Transform::SetPosition>("position")
      .Doc("the position in world space; setting it adjusts the local position")
      .Property<&Transform::Rotation>("rotation")
      .Doc("the rotation in world space")
      .Property<&Transform::Parent>("parent")
      .Doc("the parent transform; nil at the scene root")
      .Property<&Transform::ChildCount>("childCount")
      .Doc("the number of children")
      .Property<&Transform::SiblingIndex, &Transform::SetSiblingIndex>("siblingIndex")
      .Doc("the index among the parent's children")
      .Method<&SetParent>("SetParent")
      .Doc("moves this object under `parent` (nil: the scene root) as the last child, keeping local values", {"parent"})
      .Method<&Transform::SetParent>("SetParent")
      .Doc("moves this object under `parent`, last; keepWorldPosition adjusts localPosition", {"parent", "keepWorldPosition"})
      .Method<&Transform::GetChild>("GetChild")
      .Doc("the child at `index`; IndexOutOfRangeError outside [0, childCount)", {"index"})
      .Method<&Transform::Find>("Find")
      .Doc("a descendant by a path of child names separated by '/', or nil", {"path"})
      .Method<&Transform::TransformPoint>("TransformPoint")
      .Doc("the world position of `point`, given in this transform's space", {"point"})
      .Method<&Transform::SetAsFirstSibling>("SetAsFirstSibling")
      .Doc("moves this object first among its siblings")
      .Method<&Transform::SetAsLastSibling>("SetAsLastSibling")
      .Doc("moves this object last among its siblings")
      .Method<&Transform::IsChildOf>("IsChildOf")
      .Doc("whether this transform is `ancestor` or below it", {"ancestor"});
}
