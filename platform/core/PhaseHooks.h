#pragma once
#include <cstdint>
#include <functional>
#include <vector>

// Points in the frame where platform services run their own work.
enum class FramePhase {
  Input,        // pointer, keys and UI event dispatch
  Ticks,        // the start of the frame ticks: systems that advance many components at once (tweens)
  Completions,  // web and asset completions
};

// The work registered for each frame phase, in order of registration.
// Frame thread only. Ids are never reused, so a hook removed during a pass is skipped, not confused
// with one added after it.
class PhaseHooks {
 public:
  [[nodiscard]] std::uint64_t Add(FramePhase phase, std::function<void()> work);
  void Remove(std::uint64_t id);
  // Runs the phase's hooks registered as the pass begins; an exception escaping one is logged and
  // the pass goes on with the next.
  void Run(FramePhase phase);
  void Clear() { hooks_.clear(); }

 private:
  struct Entry {
    std::uint64_t id;
    FramePhase phase;
    std::function<void()> work;
  };
  std::vector<Entry> hooks_;
  std::uint64_t nextId_ = 1;
};
