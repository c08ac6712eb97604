/*
 * Runs coroutines on behalf of components. Start lists a routine and runs it to its first wait,
 * ResumeDue and ResumeFinishedOperationWaits continue those whose wait is over, and Sweep clears
 * out the ended ones. A stop is only a flag in the status shared with the RoutineHandle, which
 * Resume and Sweep act on later. A resumed routine may start others, so both resume passes walk a
 * copy of the list, whose shared pointers also keep the records alive.
 */
#include "platform/core/RoutineScheduler.h"

#include <exception>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeInfo.h"

struct RoutineScheduler::Record {
  Routine::CoroutineHandle handle;
  Handle<Component> owner;
  const Component* ownerKey = nullptr;  // identity only; never dereferenced
  std::string ownerType;                // recorded at the start: the owner may be gone when it throws
  std::shared_ptr<RoutineStatus> status;
  bool running = false;
};

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  if (!routine.Valid()) return RoutineHandle();
  auto record = std::make_shared<Record>();
  record->handle = routine.Release();
  record->owner = Handle<Component>(&owner);
  record->ownerKey = &owner;
  record->ownerType = owner.Type().Name();
  record->status = std::make_shared<RoutineStatus>();
  // Listed before its first step, so a Stop called from inside that step already finds it.
  routines_.push_back(record);
  Resume(*record);
  return RoutineHandle(record->status);
}

void RoutineScheduler::Resume(Record& record) {
  if (!record.handle || record.status->done) return;
  // A routine whose owner is gone is marked as stopped too. Its frame is left for Sweep to
  // destroy.
  if (record.status->stopRequested || !record.owner) {
    record.status->stopRequested = true;
    return;
  }
  record.running = true;
  // Kept from being freed while its routine runs: DestroyImmediate refuses it until then.
  Component* owner = record.owner.get();
  ++owner->callbacksRunning_;
  record.handle.resume();
  --owner->callbacksRunning_;
  record.running = false;
  if (record.handle.done()) {
    if (std::exception_ptr error = record.handle.promise().error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        Log::Exception(e.what(), "in a routine of " + record.ownerType);
      }
    }
    // The emptied handle keeps Sweep and DestroyAll from destroying the same frame twice.
    record.handle.destroy();
    record.handle = {};
    record.status->done = true;
  }
}

void RoutineScheduler::Stop(const Component& owner) {
  for (auto& record : routines_) {
    // Compares addresses only. A routine that stops its own owner still runs on to its next wait,
    // because the flag is not read until Resume or Sweep.
    if (record->ownerKey == &owner && !record->status->done) record->status->stopRequested = true;
  }
}

void RoutineScheduler::StopInTree(const SceneObject& object) {
  for (Component* c : object.Components()) Stop(*c);
  for (int i = 0; i < object.ChildCount(); ++i) StopInTree(*object.Child(i));
}

void RoutineScheduler::ResumeDue(bool endOfFrame) {
  const std::vector<std::shared_ptr<Record>> snapshot = routines_;
  for (const auto& record : snapshot) {
    // Checked at each record's turn, since a routine resumed earlier in this pass may have changed
    // it.
    if (!record->handle || record->status->done || record->running) continue;
    const RoutineWait& wait = record->handle.promise().wait;
    bool due = false;
    if (endOfFrame) {
      due = wait.kind == RoutineWait::Kind::EndOfFrame;
    } else {
      switch (wait.kind) {
        // A wait that began in frame 12 is due from frame 13 on, never within frame 12.
        case RoutineWait::Kind::NextFrame: due = wait.suspendedInFrame < Time::Frame(); break;
        case RoutineWait::Kind::GameTime: due = Time::GameTime() >= wait.until; break;
        case RoutineWait::Kind::RealTime: due = Time::RealTime() >= wait.until; break;
        // A wait without an isDone test counts as over at once here, while
        // ResumeFinishedOperationWaits leaves it alone.
        case RoutineWait::Kind::Operation: due = !wait.isDone || wait.isDone(); break;
        case RoutineWait::Kind::EndOfFrame: due = false; break;
      }
    }
    if (due) Resume(*record);
  }
}

std::size_t RoutineScheduler::ResumeFinishedOperationWaits() {
  std::size_t resumed = 0;
  const std::vector<std::shared_ptr<Record>> snapshot = routines_;
  for (const auto& record : snapshot) {
    if (!record->handle || record->status->done || record->running) continue;
    const RoutineWait& wait = record->handle.promise().wait;
    if (wait.kind != RoutineWait::Kind::Operation || !wait.resumeInCompletions || !wait.isDone || !wait.isDone()) continue;
    Resume(*record);
    ++resumed;
  }
  return resumed;
}

void RoutineScheduler::Sweep() {
  std::vector<std::shared_ptr<Record>> keep;
  std::vector<std::shared_ptr<Record>> ended;
  keep.reserve(routines_.size());
  for (auto& record : routines_) {
    const bool orphaned = !record->owner;
    // A stopped routine that is still running is kept for a later sweep. One that finished without
    // a stop request enters neither list and is dropped, its frame already destroyed by Resume.
    if ((record->status->stopRequested || orphaned) && !record->running) {
      ended.push_back(record);
    } else if (!record->status->done) {
      keep.push_back(record);
    }
  }
  routines_ = std::move(keep);
  // Frames are destroyed after the list is settled: their locals' destructors may start or stop
  // other routines.
  for (auto& record : ended) {
    if (record->handle) record->handle.destroy();
    record->handle = {};
    record->status->done = true;
  }
}

void RoutineScheduler::DestroyAll() {
  for (auto& record : routines_) {
    if (record->handle) record->handle.destroy();
    record->handle = {};
    record->status->done = true;
  }
  routines_.clear();
}
