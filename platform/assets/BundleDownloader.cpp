#include "platform/assets/BundleDownloader.h"

#include <algorithm>
#include <iterator>

std::shared_ptr<BundleFetch> BundleDownloader::Fetch(const BundleRequestOptions& bundle, const std::string& address,
                                                     const std::optional<ChosenPatch>& patch, bool reuseFailed,
                                                     bool mayHaveKept) {
  if (auto existing = byHash_[bundle.Hash].lock()) {
    if (reuseFailed || existing->GetPhase() != BundleFetch::Phase::Failed) return existing;
  }
  auto fetch = std::make_shared<BundleFetch>(transfers_, finisher_, applier_, cache_, counts_, bundle, address, patch, mayHaveKept);
  byHash_[bundle.Hash] = fetch;
  queued_.push_back(fetch);
  return fetch;
}

void BundleDownloader::Pump() {
  transfers_.Deliver();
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
  StartQueued();
}

void BundleDownloader::StartQueued() {
  if (queued_.empty()) return;
  const std::size_t prepared = std::min(limit_ * PREPARED_PER_TRANSFER, MAX_PREPARED);
  // Starting does not change the finisher's backlog: looked at once.
  if (counts_.running >= prepared || finisher_.InWork() >= MAX_FINISHING) return;
  while (counts_.running < prepared && !queued_.empty()) {
    const std::shared_ptr<BundleFetch> fetch = queued_.front().lock();
    queued_.pop_front();
    if (fetch) fetch->Start();
  }
}
