#include "platform/assets/BundleDownloadJob.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "platform/assets/AssetSettings.h"
#include "platform/core/Time.h"

std::size_t BundleDownloadJob::TransferLimit() {
  return AssetSettings::TransferLimit();
}

std::int64_t BundleDownloadJob::CheckNeeds(const AssetService& service, const std::vector<BundleNeed>& needs,
                                          std::vector<std::int64_t>* kept) {
  std::int64_t total = 0;
  std::int64_t stillToCome = 0;
  bool any = false;
  for (const BundleNeed& need : needs) {
    if (kept != nullptr) kept->push_back(0);
    if (need.present) continue;
    const BundleRequestOptions& bundle = *need.location->Data();
    if (!need.localPath.empty()) {
      throw std::runtime_error("bundle '" + bundle.BundleName + "' is not in the package: no file '" +
                               need.localPath + "'");
    }
    any = true;
    const std::int64_t partial =
        need.patch ? service.Cache().PatchPartialBytes(need.patch->patch) : service.Cache().PartialBytes(bundle);
    if (kept != nullptr) kept->back() = partial;
    // A patched bundle needs room for the patch and for the bundle it becomes.
    const std::int64_t onDisk =
        need.patch ? need.patch->patch.Size - partial + bundle.BundleSize : bundle.BundleSize - partial;
    if (__builtin_add_overflow(total, need.WireSize(), &total) ||
        __builtin_add_overflow(stillToCome, onDisk, &stillToCome)) {
      throw std::runtime_error("the download is too large: its bundle sizes add up beyond 2^63 bytes");
    }
  }
  if (!any) return 0;
  service.Cache().EnsureFolders(true);
  const std::int64_t available = service.Cache().FreeBytes();
  if (stillToCome > available) {
    throw std::runtime_error("not enough disk space: need " + std::to_string(stillToCome) + " bytes, " +
                             std::to_string(available) + " available");
  }
  return total;
}

BundleDownloadJob::BundleDownloadJob(AssetService& service, std::shared_ptr<AsyncOperationState> state,
                                     const std::vector<BundleNeed>& needs, Purpose purpose, std::function<void()> finish)
    : service_(service), state_(std::move(state)), purpose_(purpose), finish_(std::move(finish)) {
  std::vector<std::int64_t> kept;
  totalBytes_ = CheckNeeds(service, needs, &kept);
  if (std::all_of(needs.begin(), needs.end(), [](const BundleNeed& need) { return need.present; })) return;
  service.Downloader().SetLimit(TransferLimit());
  for (std::size_t i = 0; i < needs.size(); ++i) {
    const BundleNeed& need = needs[i];
    if (need.present) continue;
    fetches_.push_back(service.Downloader().Fetch(*need.location->Data(), need.address, need.patch, purpose_ == Purpose::Key,
                                                  kept[i] > 0));
  }
  unfinished_ = fetches_;
}

bool BundleDownloadJob::Advance() {
  // Looked at many times a frame while routines chain, and a long list of fetches costs a walk:
  // within a frame the walk is done again only once enough fetches have finished for all of this
  // job's to be among them (the byte counts, and a failure, are seen once a frame).
  const std::uint64_t finished = service_.Downloader().FinishedFetches();
  if (Time::Frame() == seenFrame_ && finished - seenFinished_ < unfinished_.size()) return false;
  seenFinished_ = finished;
  seenFrame_ = Time::Frame();
  // A succeeded fetch stays so, with its size: it is counted once and looked at no more.
  std::int64_t downloaded = 0;
  // Summed anew: a fetch whose patch failed brings the whole bundle instead.
  std::int64_t total = 0;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < unfinished_.size(); ++i) {
    const std::shared_ptr<BundleFetch>& fetch = unfinished_[i];
    if (fetch->GetPhase() == BundleFetch::Phase::Failed) {
      state_->Fail(fetch->Error());
      if (purpose_ == Purpose::Update) {
        for (const auto& held : fetches_) state_->KeepUntilRelease(held);
      }
      fetches_.clear();
      unfinished_.clear();
      return true;
    }
    if (fetch->GetPhase() == BundleFetch::Phase::Succeeded) {
      succeededBytes_ += fetch->WireSize();
      continue;
    }
    downloaded += fetch->DownloadedBytes();
    total += fetch->WireSize();
    if (kept != i) unfinished_[kept] = std::move(unfinished_[i]);
    ++kept;
  }
  unfinished_.resize(kept);
  const bool allDone = unfinished_.empty();
  if (!fetches_.empty()) totalBytes_ = total + succeededBytes_;
  state_->SetProgress(downloaded + succeededBytes_, totalBytes_, succeededBytes_);
  if (!allDone) return false;
  fetches_.clear();
  // Verified bundles become durable in the background, without holding up the operation.
  service_.Cache().FlushSoon();
  try {
    finish_();
  } catch (const std::exception& e) {
    state_->Fail(e.what());
  }
  // A last step that decided nothing still ends the operation.
  if (state_->IsOpen()) state_->Fail("the operation ended without a result");
  return true;
}

void BundleDownloadJob::Abort() {
  fetches_.clear();
  unfinished_.clear();
  state_->Abort();
}
