/*
 * Destroys objects in stages: they are marked as destroyed, their destroy steps run, and then
 * their memory is freed. Destroy marks at once and queues the rest for Process,
 * DestroyAtEndOfFrame leaves the object live until Process, and DestroyImmediate goes through all
 * stages in one call. The queue holds shared ObjectLife records instead of raw pointers, so an
 * entry whose object was freed in the meantime shows a null object and is passed over.
 * destroyQueued_ keeps an object from being queued twice.
 */
#include "platform/core/DeferredDestruction.h"

#include <stdexcept>
#include <unordered_set>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/core/FrameSteps.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeInfo.h"

namespace {
void RefuseTransform(const Object& object) {
  if (dynamic_cast<const Transform*>(&object) != nullptr) {
    throw InvalidCastError("a transform cannot be destroyed on its own; destroy its scene object");
  }
}
}  // namespace

// Marks the object, its components and, by recursion, everything below it, so the whole subtree
// turns missing in one go.
void DeferredDestruction::MarkTreeDestroyed(SceneObject& object) {
  FrameSteps::NoteTreeChange();
  object.MarkDestroyed();
  for (auto& c : object.components_) static_cast<Object&>(*c).MarkDestroyed();
  for (auto& child : object.children_) MarkTreeDestroyed(*child);
}

void DeferredDestruction::MarkForDestruction(Object& object) {
  // A scene object takes its subtree and the routines in it along; a component affects only itself
  // and its own routines.
  if (auto* sceneObject = dynamic_cast<SceneObject*>(&object)) {
    routines_.StopInTree(*sceneObject);
    MarkTreeDestroyed(*sceneObject);
  } else if (auto* component = dynamic_cast<Component*>(&object)) {
    routines_.Stop(*component);
    FrameSteps::NoteTreeChange();
    object.MarkDestroyed();
  } else {
    object.MarkDestroyed();
  }
}

void DeferredDestruction::Destroy(Object* object) {
  // An object already marked is no longer alive, so a second Destroy does nothing.
  if (object == nullptr || !object->IsAlive()) return;
  RefuseTransform(*object);
  MarkForDestruction(*object);
  // Already queued when it was waiting for the end of the frame live.
  if (!object->destroyQueued_) queue_.push_back(object->Life());
  object->destroyQueued_ = true;
}

void DeferredDestruction::DestroyAtEndOfFrame(Object* object) {
  if (object == nullptr || !object->IsAlive() || object->destroyQueued_) return;
  RefuseTransform(*object);
  object->destroyQueued_ = true;
  queue_.push_back(object->Life());
}

// For a scene object the search covers its own components and all its descendants, since freeing
// it would free them too.
bool DeferredDestruction::CallbackRunsIn(const Object& object) {
  if (const auto* component = dynamic_cast<const Component*>(&object)) return component->callbacksRunning_ > 0;
  if (const auto* sceneObject = dynamic_cast<const SceneObject*>(&object)) {
    for (const auto& component : sceneObject->components_) {
      if (component->callbacksRunning_ > 0) return true;
    }
    for (const auto& child : sceneObject->children_) {
      if (CallbackRunsIn(*child)) return true;
    }
  }
  return false;
}

void DeferredDestruction::DestroyImmediate(Object* object) {
  if (object == nullptr) return;
  // Freeing now would let the running callback return into an object that no longer exists.
  if (CallbackRunsIn(*object)) {
    throw std::logic_error("cannot destroy a " + object->Type().Name() +
                           " immediately while one of its callbacks or routines runs; use Destroy");
  }
  // Taken before the steps run: the record stays valid even if one of them frees the object, and
  // FreeObject then finds a null pointer.
  const std::shared_ptr<ObjectLife> life = object->Life();
  // This also queues the object; once it is freed below, Process skips that entry.
  if (object->IsAlive()) Destroy(object);
  engine_.RunObjectDestroySteps(*object);
  routines_.Sweep();
  FreeObject(life);
}

void DeferredDestruction::FreeObject(const std::shared_ptr<ObjectLife>& life) {
  Object* object = life->object;
  if (object == nullptr) return;  // freed with an ancestor already
  if (auto* sceneObject = dynamic_cast<SceneObject*>(object)) {
    if (sceneObject->parent_ == nullptr && !sceneObject->inScene_) return;  // not in the tree (clone in progress)
    // The object and what it owns are freed when this pointer goes out of scope.
    std::unique_ptr<SceneObject> owned = sceneObject->DetachFromOwner();
  } else if (auto* component = dynamic_cast<Component*>(object)) {
    auto& list = component->owner_->components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->get() == component) {
        // Moved out before the erase, so the component's destructor runs after the list is whole
        // again.
        std::unique_ptr<Component> owned = std::move(*it);
        list.erase(it);
        break;
      }
    }
  }
}

void DeferredDestruction::Process() {
  // Destroy steps may destroy further objects. If a step of A destroys B, B lands in the emptied
  // queue and is handled as a second batch in the same call.
  while (!queue_.empty()) {
    // The batch is moved out so that additions to the queue cannot disturb the loops over it.
    const std::vector<std::shared_ptr<ObjectLife>> batch = std::move(queue_);
    queue_.clear();
    // Objects queued live turn missing first, all of the batch before any step runs, so that no
    // Destroying step meets a live object about to be freed with it.
    for (const auto& life : batch) {
      Object* object = life->object;
      if (object != nullptr && object->IsAlive()) MarkForDestruction(*object);
    }
    for (const auto& life : batch) {
      // Read again for each entry, because an earlier step may have freed this object.
      Object* object = life->object;
      if (object == nullptr) continue;
      engine_.RunObjectDestroySteps(*object);
    }
    routines_.Sweep();
    FreeBatch(batch);
  }
}

// Frees a batch with one pass over each list involved. A hundred siblings destroyed together cost
// one pass over their parent's list, where freeing them singly would search and close up that list
// a hundred times.
void DeferredDestruction::FreeBatch(const std::vector<std::shared_ptr<ObjectLife>>& batch) {
  std::unordered_set<const Object*> doomed;
  std::vector<std::vector<std::unique_ptr<SceneObject>>*> objectLists;
  std::vector<std::vector<std::unique_ptr<Component>>*> componentLists;
  std::unordered_set<const void*> listed;
  for (const auto& life : batch) {
    Object* object = life->object;
    if (object == nullptr) continue;
    if (auto* sceneObject = dynamic_cast<SceneObject*>(object)) {
      if (sceneObject->parent_ == nullptr && !sceneObject->inScene_) continue;  // not in the tree (clone in progress)
      auto* list = &sceneObject->OwnerList();
      // insert reports true only the first time, so a list shared by several doomed objects is
      // collected once.
      if (listed.insert(list).second) objectLists.push_back(list);
    } else if (auto* component = dynamic_cast<Component*>(object)) {
      auto* list = &component->owner_->components_;
      if (listed.insert(list).second) componentLists.push_back(list);
    } else {
      continue;
    }
    doomed.insert(object);
  }
  if (doomed.empty()) return;
  // Moved out first and destroyed after every list is settled: a destructor never sees a list
  // half-way through its compaction.
  std::vector<std::unique_ptr<SceneObject>> freedObjects;
  std::vector<std::unique_ptr<Component>> freedComponents;
  for (auto* list : objectLists) {
    for (auto& p : *list) {
      if (doomed.count(p.get()) != 0) freedObjects.push_back(std::move(p));
    }
    // The moves left null entries behind; erasing them keeps the survivors in their order.
    std::erase(*list, nullptr);
  }
  // These lists live inside scene objects, some of which may be doomed as well. They are still
  // valid here because freedObjects keeps those owners alive.
  for (auto* list : componentLists) {
    for (auto& p : *list) {
      if (doomed.count(p.get()) != 0) freedComponents.push_back(std::move(p));
    }
    std::erase(*list, nullptr);
  }
  if (!freedObjects.empty()) FrameSteps::NoteTreeChange();
  // Components go first, while their scene objects still exist. If a batch holds an object and one
  // of its components, the component's destructor still has a living owner.
  freedComponents.clear();
  freedObjects.clear();
}
