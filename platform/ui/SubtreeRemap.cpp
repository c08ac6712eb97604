/*
 * Finds the counterpart of a reference inside a subtree being cloned by its position, with no
 * stored table. Map finds both tops, records the target's path below the original top as
 * live-child ranks, replays it in the copy and, for a component, picks the one at the same index.
 * When no counterpart is found the target comes back unchanged.
 */
#include "platform/ui/SubtreeRemap.h"

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"

namespace {
// Position among the parent's live children, as the clone numbers them.
int LiveChildRank(const SceneObject& object) {
  const SceneObject* parent = object.Parent();
  int rank = 0;
  for (int i = 0; i < parent->ChildCount(); ++i) {
    const SceneObject* child = parent->Child(i);
    if (child == &object) return rank;
    if (child->IsAlive()) ++rank;
  }
  return -1;
}

// With live A, dead B and live C, rank 1 gives C, because a dead child uses up no rank. The -1
// that LiveChildRank can return matches nothing.
SceneObject* LiveChild(const SceneObject& parent, int rank) {
  for (int i = 0; i < parent.ChildCount(); ++i) {
    SceneObject* child = parent.Child(i);
    if (child->IsAlive() && rank-- == 0) return child;
  }
  return nullptr;
}
}  // namespace

Object* SubtreeRemap::Map(Object* target, const Component& source, const Component& copy) {
  if (target == nullptr) return nullptr;
  SceneObject* originalRoot = &source.sceneObject();
  SceneObject* copyRoot = &copy.sceneObject();
  while (copyRoot->Parent() != nullptr) {
    copyRoot = copyRoot->Parent();
    originalRoot = originalRoot->Parent();
    if (originalRoot == nullptr) return target;
  }
  for (const auto& root : Engine::Current().Roots()) {
    if (root.get() == copyRoot) return target;  // not a clone being built
  }

  auto* targetComponent = dynamic_cast<Component*>(target);
  SceneObject* targetObject = targetComponent ? &targetComponent->sceneObject() : dynamic_cast<SceneObject*>(target);
  if (targetObject == nullptr) return target;  // an asset: shared, not copied
  std::vector<int> path;
  // Ranks are gathered from the target upward, hence the reverse replay below. A target that is
  // the original top leaves the path empty and maps to copyRoot.
  for (SceneObject* o = targetObject; o != originalRoot; o = o->Parent()) {
    if (o == nullptr || o->Parent() == nullptr) return target;  // outside the subtree
    path.push_back(LiveChildRank(*o));
  }
  SceneObject* mapped = copyRoot;
  for (auto it = path.rbegin(); it != path.rend() && mapped != nullptr; ++it) mapped = LiveChild(*mapped, *it);
  if (mapped == nullptr) return target;
  if (targetComponent == nullptr) return mapped;

  const std::vector<Component*> originals = targetObject->Components();
  const std::vector<Component*> copies = mapped->Components();
  for (std::size_t i = 0; i < originals.size() && i < copies.size(); ++i) {
    if (originals[i] == targetComponent) {
      // If the two component lists do not line up, the type test keeps a component of another
      // class from being returned.
      return &copies[i]->Type() == &targetComponent->Type() ? copies[i] : target;
    }
  }
  return target;
}
