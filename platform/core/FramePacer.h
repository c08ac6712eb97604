#pragma once
#include <cstdint>
#include <functional>

#include "platform/core/Clock.h"

// Paces the frame loop of the shell, `run-module` and the window against an absolute schedule:
// frame k starts at start + k / rate. Sleeping to "this frame's start + one frame length" instead
// would add every frame's wake-up delay to the next frame's start, and 60 frames per second would
// become 59.5. A frame that starts late by less than a frame length runs at once and the next one
// is back on the schedule; after a stall that missed whole frames the loop skips them and goes on
// in the slot it is in, one frame per slot, instead of running the missed frames back to back.
// Frame thread only.
class FramePacer {
 public:
  // Sleeps the calling thread until the clock reads `until` (it may wake a little later).
  using Sleeper = std::function<void(double until)>;

  // `frameRate` frames per second; 0 or less runs frames back to back. Without a sleeper the
  // calling thread sleeps for the time left on `clock`, which must outlive the pacer.
  FramePacer(const Clock& clock, double frameRate, Sleeper sleeper = {});

  // Waits for the start of the next frame. The first call marks frame 0 and returns at once.
  void WaitForFrame();

  // Slot of the frame begun last (-1 before the first), counting skipped slots.
  [[nodiscard]] std::int64_t Slot() const { return slot_; }
  // Slots passed over after stalls.
  [[nodiscard]] std::int64_t SkippedSlots() const { return skipped_; }
  // Clock time at which slot k is due.
  [[nodiscard]] double SlotStart(std::int64_t k) const;

 private:
  const Clock& clock_;
  const double rate_;
  Sleeper sleeper_;
  double start_ = 0;
  std::int64_t slot_ = -1;
  std::int64_t skipped_ = 0;
};
