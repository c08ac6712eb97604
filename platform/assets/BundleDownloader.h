#pragma once
// Hands out bundle fetches, one per bundle (by SHA-256) however many operations want it, and
// starts them in order while fewer than the limit run, so open files and connections stay bounded.
// Frame thread only.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/assets/BundleFetch.h"

class BundleCache;
class WebService;

class BundleDownloader {
 public:
  static constexpr std::size_t DEFAULT_LIMIT = 8;

  BundleDownloader(WebService& web, const BundleCache& cache) : web_(web), cache_(cache) {}

  // The fetch of this bundle: the one in progress (or done) when there is one, else a new one
  // queued behind the others. A failed fetch is not handed out again: asking again retries.
  std::shared_ptr<BundleFetch> Fetch(const BundleRequestOptions& bundle, const std::string& address);

  // Transfers running at once from now on; at least 1.
  void SetLimit(std::size_t limit) { limit_ = limit < 1 ? 1 : limit; }
  std::size_t Limit() const { return limit_; }

  // Starts queued fetches while fewer than the limit run; forgets fetches nobody holds any more.
  void Pump();
  std::size_t RunningCount() const;

 private:
  WebService& web_;
  const BundleCache& cache_;
  std::size_t limit_ = DEFAULT_LIMIT;
  std::unordered_map<std::string, std::weak_ptr<BundleFetch>> byHash_;
  std::deque<std::weak_ptr<BundleFetch>> queued_;
};
