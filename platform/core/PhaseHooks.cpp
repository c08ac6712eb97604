/*
 * Keeps frame work in one list and runs the entries of a phase in order. Run notes the matching
 * ids first, then looks each up again, so hooks may add or remove entries.
 */
#include "platform/core/PhaseHooks.h"

#include <exception>

#include "platform/core/Log.h"

std::uint64_t PhaseHooks::Add(FramePhase phase, std::function<void()> work) {
  const std::uint64_t id = nextId_++;
  hooks_.push_back({id, phase, std::move(work)});
  return id;
}

void PhaseHooks::Remove(std::uint64_t id) {
  for (auto it = hooks_.begin(); it != hooks_.end(); ++it) {
    if (it->id == id) {
      hooks_.erase(it);
      return;
    }
  }
}

void PhaseHooks::Run(FramePhase phase) {
  std::vector<std::uint64_t> ids;
  for (const Entry& h : hooks_) {
    if (h.phase == phase) ids.push_back(h.id);
  }
  for (std::uint64_t id : ids) {
    // Called through a copy, because a hook that changes hooks_ could otherwise destroy or move
    // the function while it runs.
    std::function<void()> work;
    for (const Entry& h : hooks_) {
      if (h.id == id) work = h.work;
    }
    if (!work) continue;  // removed by an earlier hook of this pass
    try {
      work();
    } catch (const std::exception& e) {
      Log::Exception(e.what(), "in a frame phase hook");
    }
  }
}
