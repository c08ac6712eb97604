#include "platform/assets/BundleDownloader.h"

#include <iterator>

std::shared_ptr<BundleFetch> BundleDownloader::Fetch(const BundleRequestOptions& bundle, const std::string& address) {
  if (auto existing = byHash_[bundle.Hash].lock()) {
    if (existing->GetPhase() != BundleFetch::Phase::Failed) return existing;
  }
  auto fetch = std::make_shared<BundleFetch>(web_, cache_, bundle, address);
  byHash_[bundle.Hash] = fetch;
  queued_.push_back(fetch);
  return fetch;
}

std::size_t BundleDownloader::RunningCount() const {
  std::size_t running = 0;
  for (const auto& [hash, weak] : byHash_) {
    const auto fetch = weak.lock();
    if (fetch && fetch->GetPhase() == BundleFetch::Phase::Running) ++running;
  }
  return running;
}

void BundleDownloader::Pump() {
  for (auto it = byHash_.begin(); it != byHash_.end();) {
    it = it->second.expired() ? byHash_.erase(it) : std::next(it);
  }
  std::size_t running = RunningCount();
  while (running < limit_ && !queued_.empty()) {
    const std::shared_ptr<BundleFetch> fetch = queued_.front().lock();
    queued_.pop_front();
    if (!fetch) continue;
    fetch->Start();
    if (fetch->GetPhase() == BundleFetch::Phase::Running) ++running;
  }
}
