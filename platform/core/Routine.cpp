/*
 * Turns awaited delays into absolute deadlines on the matching clock, and a stop into a flag, so
 * Stop never destroys the coroutine frame itself.
 */
#include "platform/core/Routine.h"

#include "platform/core/Engine.h"
#include "platform/core/Time.h"

RoutineWait Routine::promise_type::MakeWait(RoutineWait::Kind kind, double seconds) {
  RoutineWait w;
  w.kind = kind;
  w.suspendedInFrame = Time::Frame();
  if (kind == RoutineWait::Kind::GameTime) w.until = Time::GameTime() + seconds;
  if (kind == RoutineWait::Kind::RealTime) w.until = Time::RealTime() + seconds;
  return w;
}

void RoutineHandle::Stop() const {
  if (status_ && !status_->done) status_->stopRequested = true;
}
