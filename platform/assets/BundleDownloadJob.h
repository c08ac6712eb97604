#pragma once
// Brings an operation's bundles into the cache, then runs its last step (a load reads its entry
// there; a download only succeeds). Its operation's download status follows the transfers.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/assets/AssetJob.h"
#include "platform/assets/AssetService.h"
#include "platform/assets/DownloadPurpose.h"

class BundleDownloadJob : public AssetJob {
 public:
  using Purpose = DownloadPurpose;

  // Checks before anything starts, throwing std::runtime_error: every local bundle is there, the
  // sizes add up without overflow, and the disk has room for what is left to download. `finish`
  // runs once every bundle is present; it decides the operation (an exception from it fails it).
  BundleDownloadJob(AssetService& service, std::shared_ptr<AsyncOperationState> state, const std::vector<BundleNeed>& needs,
                    Purpose purpose, std::function<void()> finish);

  bool Advance() override;
  void Cancel() override {
    fetches_.clear();
    unfinished_.clear();
  }
  void Abort() override;

  // The checks the constructor makes, on their own: std::runtime_error saying what stops the
  // download. Returns the full size of the bundles still to fetch. `kept`, when given, gets for
  // each need the bytes its partial file holds now (0 for present ones).
  static std::int64_t CheckNeeds(const AssetService& service, const std::vector<BundleNeed>& needs,
                                 std::vector<std::int64_t>* kept = nullptr);

  // The transfer limit setting ("content-transfers"); SettingsError when it is not a count of 1 to 64.
  static std::size_t TransferLimit();

 private:
  AssetService& service_;
  std::shared_ptr<AsyncOperationState> state_;
  Purpose purpose_;
  std::vector<std::shared_ptr<BundleFetch>> fetches_;
  // Those not yet succeeded, in the same order; the succeeded ones leave it with their size added
  // below, so that each step looks only at what can still change.
  std::vector<std::shared_ptr<BundleFetch>> unfinished_;
  std::int64_t succeededBytes_ = 0;
  // When the fetches were last looked at: the downloader's count of finished fetches, and the frame.
  std::uint64_t seenFinished_ = 0;
  std::int64_t seenFrame_ = -1;
  std::int64_t totalBytes_ = 0;
  std::function<void()> finish_;
};
