#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

// Position, rotation and scale of a scene object relative to its parent, and the entry point to
// the hierarchy (parent, children, sibling order). Every scene object has exactly one, first among
// its components; it cannot be removed.
class Transform : public Component {
  SHELL_OBJECT_TYPE(Transform)

 public:
  Vector3 LocalPosition() const { return localPosition_; }
  // Virtual so that every writer (script property, tweens, tree tools, SetPosition) places a
  // derived transform through its own layout instead of a value the layout would overwrite.
  virtual void SetLocalPosition(Vector3 p) { localPosition_ = p; }
  Quaternion LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) { localRotation_ = q; }
  Vector3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) { localScale_ = s; }

  Vector3 Position() const;
  void SetPosition(Vector3 world);
  Quaternion Rotation() const;
  Vector3 TransformPoint(Vector3 local) const;

  Transform* Parent() const;
  // Moves this object under `parent` (nullptr: to the scene root), as the last child. The local
  // values are kept unless keepWorldPosition is set, which adjusts the local position.
  void SetParent(Transform* parent, bool keepWorldPosition = false);
  int ChildCount() const;
  // IndexOutOfRangeError when index is outside [0, ChildCount()).
  Transform* GetChild(int index) const;
  // A descendant by path of child names separated by '/', or nullptr.
  Transform* Find(const std::string& path) const;
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform& ancestor) const;

  // Copies the layout values onto a clone's transform; derived transforms add their own.
  virtual void CopyFrom(const Transform& other);

 protected:
  // Stores the local position without the derived placement: for a derived transform mirroring
  // its own layout into what plain Transform readers see.
  void StoreLocalPosition(Vector3 p) { localPosition_ = p; }

 private:
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_ = Vector3::One();
};
