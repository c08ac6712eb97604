#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/Routine.h"

class Component;
class SceneObject;

// The engine's running routines and when each resumes.
// Frame thread only. A record stays listed until it is swept; its frame is destroyed only after
// the list is settled, and never while it runs.
class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine to its first wait; an invalid routine gives an empty handle.
  RoutineHandle Start(Component& owner, Routine routine);
  // Asks the owner's routines to stop; they are swept at the next Sweep.
  void Stop(const Component& owner);
  void StopInTree(const SceneObject& object);
  // Resumes the routines whose wait is over: the frame's routine phase, or (endOfFrame) the
  // routines waiting for the end of the frame.
  void ResumeDue(bool endOfFrame);
  // Routines waiting (Promptly) for an operation that is done now; returns how many resumed.
  std::size_t ResumeFinishedOperationWaits();
  // Drops finished routines and destroys the frames of stopped or orphaned ones.
  void Sweep();
  // Destroys every routine's frame now (engine shutdown): frames may hold requests and handles on
  // objects, so they go before the objects do.
  void DestroyAll();

 private:
  struct Record;
  void Resume(Record& record);

  std::vector<std::shared_ptr<Record>> routines_;
};
