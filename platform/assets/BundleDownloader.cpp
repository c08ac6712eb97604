#include "platform/assets/BundleDownloader.h"

#include <algorithm>
#include <iterator>

std::shared_ptr<BundleFetch> BundleDownloader::Fetch(const BundleRequestOptions& bundle, const std::string& address,
                                                     const std::optional<ChosenPatch>& patch, bool reuseFailed) {
  if (auto existing = byHash_[bundle.Hash].lock()) {
    if (reuseFailed || existing->GetPhase() != BundleFetch::Phase::Failed) return existing;
  }
  auto fetch = std::make_shared<BundleFetch>(transfers_, finisher_, applier_, cache_, bundle, address, patch);
  byHash_[bundle.Hash] = fetch;
  queued_.push_back(fetch);
  return fetch;
}

void BundleDownloader::Pump() {
  const std::size_t ended = transfers_.Deliver();
  finisher_.Deliver();
  applier_.Deliver();
  // Walking the whole table costs as many steps as bundles were asked for; done only once it has
  // doubled since the last walk, the cost per frame stays flat with a long list of bundles.
  if (byHash_.size() >= sweepAt_) {
    for (auto it = byHash_.begin(); it != byHash_.end();) {
      it = it->second.expired() ? byHash_.erase(it) : std::next(it);
    }
    sweepAt_ = std::max(2 * byHash_.size(), MIN_SWEEP);
  }
  // A fetch stops running when its transfer ends (delivered just now) or when it is let go, which
  // is seen at the latest at the next transfer's end or after a few rounds: between those, the
  // list is not walked again (it is as long as the fetches prepared, and this runs many times a frame).
  if (ended > 0 || ++roundsSinceSweep_ >= SWEEP_STARTED_EVERY) {
    roundsSinceSweep_ = 0;
    std::erase_if(started_, [](const std::weak_ptr<BundleFetch>& weak) {
      const auto fetch = weak.lock();
      return !fetch || fetch->GetPhase() != BundleFetch::Phase::Running;
    });
  }
  std::size_t running = started_.size();
  const std::size_t prepared = std::min(limit_ * PREPARED_PER_TRANSFER, MAX_PREPARED);
  while (running < prepared && finisher_.InWork() < MAX_FINISHING && !queued_.empty()) {
    const std::shared_ptr<BundleFetch> fetch = queued_.front().lock();
    queued_.pop_front();
    if (!fetch) continue;
    fetch->Start();
    if (fetch->GetPhase() == BundleFetch::Phase::Running) {
      started_.push_back(fetch);
      ++running;
    }
  }
}
