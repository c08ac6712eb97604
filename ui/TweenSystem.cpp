#include "ui/TweenSystem.h"

#include <exception>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeInfo.h"
#include "ui/Tweener.h"

TweenSystem::TweenSystem() { hook_ = Engine::Current().AddPhaseHook(FramePhase::Ticks, [this] { Step(); }); }

int TweenSystem::Join(int lane, LaneStep step, const TweenRun& run) {
  Lane& l = lanes_[lane];
  l.step = step;
  l.runs.push_back(run);
  return static_cast<int>(l.runs.size() - 1);
}

TweenRun TweenSystem::Leave(int lane, int slot) {
  std::vector<TweenRun>& runs = lanes_[lane].runs;
  const auto at = static_cast<std::size_t>(slot);
  TweenRun out = runs[at];
  if (at + 1 != runs.size()) {
    runs[at] = runs.back();
    runs[at].owner->slot_ = slot;
  }
  runs.pop_back();
  return out;
}

std::size_t TweenSystem::Running() const {
  std::size_t n = 0;
  for (const Lane& l : lanes_) n += l.runs.size();
  return n;
}

void TweenSystem::Step() {
  const TweenClock clock{Time::Delta(), Time::UnscaledDelta(), static_cast<float>(Time::GameTime()),
                         static_cast<float>(Time::UnscaledTime()), Engine::TreeVersion() != seenTreeVersion_};
  seenTreeVersion_ = Engine::TreeVersion();
  finished_.clear();
  for (Lane& lane : lanes_) {
    if (lane.step != nullptr && !lane.runs.empty()) lane.step(lane.runs, clock, finished_);
  }
  if (finished_.empty()) return;
  // Finish reports run script code, which may start tweens (even in a nested frame): they work on
  // their own list.
  std::vector<Finished> done;
  done.swap(finished_);
  for (const Finished& f : done) {
    Tweener* tween = f.tween.get();
    // Stopped, restarted or destroyed by an earlier report of this pass: its run did not end here.
    if (tween == nullptr || tween->generation_ != f.generation || !tween->IsRunning()) continue;
    try {
      tween->EndRun();
    } catch (const std::exception& e) {
      Log::Exception(e.what(), "in " + tween->Type().Name() + " finishing on '" + tween->sceneObject().name() + "'");
    }
  }
}
