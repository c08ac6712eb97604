/*
 * Derives world placement on demand: a transform stores its local values alone, and the parent
 * link is read from the scene object on each call. Reading a world position or rotation walks up
 * the parent chain, so its cost grows with depth and a moved ancestor shows at once. Writing one
 * runs the other way, turning a world point into a local one that goes through the virtual setter.
 */
#include "platform/core/Transform.h"

#include "platform/core/Errors.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& Transform::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<Transform, Component>("Transform").Done();
  return type;
}

Transform* Transform::Parent() const {
  SceneObject* parent = sceneObject().Parent();
  return parent ? &parent->transform() : nullptr;
}

Quaternion Transform::Rotation() const {
  const Transform* parent = Parent();
  return parent ? parent->Rotation() * localRotation_ : localRotation_;
}

// Scale, then rotate, then translate, repeated by each ancestor. Unrotated with scale 2 and
// position x = 10, local x = 3 becomes 16 in the parent's space.
Vector3 Transform::TransformPoint(Vector3 local) const {
  const Vector3 inParent = localRotation_.Rotate(local.Scaled(localScale_)) + localPosition_;
  const Transform* parent = Parent();
  return parent ? parent->TransformPoint(inParent) : inParent;
}

Vector3 Transform::Position() const {
  const Transform* parent = Parent();
  return parent ? parent->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
  const Transform* parent = Parent();
  if (parent == nullptr) {
    SetLocalPosition(world);
    return;
  }
  // Invert the parent's placement: undo translation, rotation (conjugate), then scale.
  Vector3 rel = world - parent->Position();
  const Quaternion r = parent->Rotation();
  rel = Quaternion{-r.x, -r.y, -r.z, r.w}.Rotate(rel);
  Vector3 scale{1, 1, 1};
  for (const Transform* t = parent; t != nullptr; t = t->Parent()) scale = scale.Scaled(t->localScale_);
  SetLocalPosition({scale.x != 0 ? rel.x / scale.x : 0, scale.y != 0 ? rel.y / scale.y : 0,
                    scale.z != 0 ? rel.z / scale.z : 0});
}

void Transform::SetParent(Transform* parent, bool keepWorldPosition) {
  // Read before reparenting, since Position() follows the current parent.
  const Vector3 world = Position();
  sceneObject().Reparent(parent ? &parent->sceneObject() : nullptr);
  if (keepWorldPosition) SetPosition(world);
}

int Transform::ChildCount() const { return sceneObject().ChildCount(); }

Transform* Transform::GetChild(int index) const {
  SceneObject* child = sceneObject().Child(index);
  return &child->transform();
}

Transform* Transform::Find(const std::string& path) const {
  const Transform* current = this;
  std::size_t start = 0;
  while (current != nullptr && start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const Transform* next = nullptr;
    // The first child with a matching name wins, and a later sibling of the same name is not tried
    // if the rest of the path fails. For "a/b" the passes look for "a", then "b".
    for (int i = 0; i < current->ChildCount(); ++i) {
      Transform* child = current->GetChild(i);
      if (child->sceneObject().name() == part) {
        next = child;
        break;
      }
    }
    current = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Transform*>(current == this ? nullptr : current);
}

int Transform::SiblingIndex() const { return sceneObject().SiblingIndex(); }
void Transform::SetSiblingIndex(int index) { sceneObject().SetSiblingIndex(index); }
void Transform::SetAsLastSibling() { sceneObject().SetSiblingIndex(-1); }

bool Transform::IsChildOf(const Transform& ancestor) const {
  // Starts at this transform, so it counts as a child of itself.
  for (const Transform* t = this; t != nullptr; t = t->Parent()) {
    if (t == &ancestor) return true;
  }
  return false;
}

void Transform::CopyFrom(const Transform& other) {
  localPosition_ = other.localPosition_;
  localRotation_ = other.localRotation_;
  localScale_ = other.localScale_;
}
