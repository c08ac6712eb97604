#pragma once
#include <memory>
#include <vector>

#include "platform/core/ObjectLife.h"

class Engine;
class Object;
class RoutineScheduler;
class SceneObject;

// Destruction of scene objects and components: marking them missing, the queue of objects waiting
// to be freed at the end of the frame, and freeing them from their owners' lists.
// Frame thread only. An object is queued at most once (Object::destroyQueued_); a queued object is
// freed by the next Process unless it was freed with an ancestor first.
class DeferredDestruction {
 public:
  // The engine runs the life steps (Disabled, Destroying); the routines of a doomed object stop.
  DeferredDestruction(Engine& engine, RoutineScheduler& routines) : engine_(engine), routines_(routines) {}
  DeferredDestruction(const DeferredDestruction&) = delete;
  DeferredDestruction& operator=(const DeferredDestruction&) = delete;

  // Missing now, freed in Process. InvalidCastError for a transform.
  void Destroy(Object* object);
  // Live until Process, then as after Destroy. InvalidCastError for a transform.
  void DestroyAtEndOfFrame(Object* object);
  // Steps run and freed now; std::logic_error while one of its callbacks or routines runs.
  void DestroyImmediate(Object* object);
  // Frees everything queued, and what the freed objects' steps queue in turn.
  void Process();

  // Marks the object and its subtree missing (no steps run).
  static void MarkTreeDestroyed(SceneObject& object);

 private:
  // Makes the object (a scene object: its subtree) missing and stops its routines.
  void MarkForDestruction(Object& object);
  // A callback or routine of the object (or of its subtree) is running.
  static bool CallbackRunsIn(const Object& object);
  static void FreeObject(const std::shared_ptr<ObjectLife>& life);
  // Frees a whole batch with one pass over each owner list, so destroying N objects in one frame
  // costs O(N), not a search of the list per object.
  static void FreeBatch(const std::vector<std::shared_ptr<ObjectLife>>& batch);

  Engine& engine_;
  RoutineScheduler& routines_;
  std::vector<std::shared_ptr<ObjectLife>> queue_;
};
