#pragma once
// Hands out bundle fetches, one per bundle (by SHA-256) however many operations want it, and
// starts them in order while fewer than the limit run and the finisher's backlog is short, so open
// files and connections stay bounded. Owns the finisher of the downloaded bundles.
// Frame thread only.
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/assets/BundleFetch.h"
#include "platform/assets/BundleFinisher.h"
#include "platform/assets/BundleTransfers.h"

class BundleCache;
class WebService;

class BundleDownloader {
 public:
  static constexpr std::size_t DEFAULT_LIMIT = 8;
  // Downloaded bundles waiting for the finisher, each with its file open, beyond which no further
  // transfer starts: when the disk is slower than the network, the backlog stays this long.
  static constexpr std::size_t MAX_FINISHING = 128;
  // Fetches prepared (request set up; a file is opened only at its first bytes, or at once to
  // resume one) per running transfer, so that the transfer thread starts the next one the moment
  // a slot frees instead of at the next frame. Many small bundles finish within one frame: with
  // too few prepared, the transfer thread idles until the next frame prepares more.
  static constexpr std::size_t PREPARED_PER_TRANSFER = 64;
  // However high the limit is set, open files (at most one per prepared fetch, plus
  // MAX_FINISHING) stay inside the usual 1024 a process may have.
  static constexpr std::size_t MAX_PREPARED = 512;

  BundleDownloader(WebService& web, const BundleCache& cache)
      : cache_(cache), transfers_(web), finisher_(web), applier_(web) {}
  BundleDownloader(const BundleDownloader&) = delete;
  BundleDownloader& operator=(const BundleDownloader&) = delete;

  // The fetch of this bundle: the one in progress (or done) when there is one, else a new one
  // queued behind the others. A failed fetch that somebody still holds is handed out again only
  // when `reuseFailed`; otherwise asking again retries.
  // `patch`, when given, is fetched and applied instead of the whole file (a fetch already there
  // keeps its own choice). `mayHaveKept` false: the caller has just seen no partial file for it.
  std::shared_ptr<BundleFetch> Fetch(const BundleRequestOptions& bundle, const std::string& address,
                                     const std::optional<ChosenPatch>& patch, bool reuseFailed, bool mayHaveKept = true);

  // Whether a patch failed in this run; such a patch is not chosen again.
  bool PatchFailed(const std::string& patchSha256) const { return applier_.HasFailed(patchSha256); }

  // Transfers running at once from now on; at least 1.
  void SetLimit(std::size_t limit) {
    limit_ = limit < 1 ? 1 : limit;
    transfers_.SetLimit(limit_);
  }
  std::size_t Limit() const { return limit_; }

  // Grows by one whenever one of its fetches becomes Succeeded or Failed.
  std::uint64_t FinishedFetches() const { return counts_.finished; }

  // Tests only: holds or lets go of the finisher's workers (BundleFinisher::SetHeldForTesting).
  void HoldFinishesForTesting(bool held) { finisher_.SetHeldForTesting(held); }

  // Delivers the finishes that have ended, then starts queued fetches while fewer than the limit
  // run; forgets fetches nobody holds any more.
  void Pump();
  // Starts queued fetches while fewer than the limit run (the last part of Pump): a download
  // started in the middle of a frame does not wait for the next one.
  void StartQueued();

 private:
  const BundleCache& cache_;
  std::size_t limit_ = DEFAULT_LIMIT;
  static constexpr std::size_t MIN_SWEEP = 64;

  std::unordered_map<std::string, std::weak_ptr<BundleFetch>> byHash_;
  std::size_t sweepAt_ = MIN_SWEEP;  // table size at which fetches nobody holds are forgotten
  std::deque<std::weak_ptr<BundleFetch>> queued_;
  BundleFetchCounts counts_;
  // The transfers go after the finisher and after every fetch it holds.
  BundleTransfers transfers_;
  // Last but one, so it goes early: its workers are joined and the fetches it still holds let go
  // while everything they refer to is there.
  BundleFinisher finisher_;
  // Last, so it goes first: a fetch whose patch is being applied is let go before the finisher.
  BundlePatchApplier applier_;
};
