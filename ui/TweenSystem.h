#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Handle.h"
#include "ui/TweenRun.h"

// The running tweens of one engine, advanced together at the start of every frame's ticks. Each
// kind of tween (position, rotation, scale) has one contiguous array of running records, so that
// a frame costs a pass over those arrays, linear in the running tweens and nothing for the others.
//
// A pass first advances every record and writes its value (nothing there calls out of the tween),
// then ends the Once runs that finished, in order: disable, finish message, callbacks. Those may
// start, stop or destroy tweens; the arrays are not walked meanwhile. Frame thread.
class TweenSystem : public EngineService {
 public:
  struct Finished {
    Handle<Tweener> tween;
    std::uint32_t generation;  // the tween's run as it finished; a control call since then counts
  };
  // Advances one kind's running records and writes their values; appends the finished Once runs.
  using LaneStep = void (*)(std::span<TweenRun> runs, const TweenClock& clock, std::vector<Finished>& finished);
  static constexpr int LANES = 3;

  TweenSystem();
  // The engine's tween system, made on first use.
  static TweenSystem& Current() { return Engine::Current().Service<TweenSystem>(); }

  // Moves a record in and returns its place; the record's owner is told of moves through its slot.
  int Join(int lane, LaneStep step, const TweenRun& run);
  // Takes the record at `slot` out (the last record of the lane moves into its place).
  TweenRun Leave(int lane, int slot);
  TweenRun& At(int lane, int slot) { return lanes_[lane].runs[static_cast<std::size_t>(slot)]; }
  const TweenRun& At(int lane, int slot) const { return lanes_[lane].runs[static_cast<std::size_t>(slot)]; }
  std::size_t Running() const;

  // One pass, as the frame runs it.
  void Step();

 private:
  struct Lane {
    std::vector<TweenRun> runs;
    LaneStep step = nullptr;
  };
  Lane lanes_[LANES];
  std::vector<Finished> finished_;
  std::uint64_t seenTreeVersion_ = ~std::uint64_t{0};
  PhaseHook hook_;
};
