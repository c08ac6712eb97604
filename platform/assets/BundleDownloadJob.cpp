#include "platform/assets/BundleDownloadJob.h"

#include <charconv>
#include <stdexcept>

#include "platform/core/Settings.h"

std::size_t BundleDownloadJob::TransferLimit() {
  const std::string& text = Settings::Current().Get("content-transfers");
  std::size_t limit = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
  if (error != std::errc() || end != text.data() + text.size() || limit < 1 || limit > 64) {
    throw SettingsError("--content-transfers must be a count from 1 to 64, not '" + text + "'");
  }
  return limit;
}

BundleDownloadJob::BundleDownloadJob(AssetService& service, std::shared_ptr<AsyncOperationState> state,
                                     const std::vector<BundleNeed>& needs, Purpose purpose, std::function<void()> finish)
    : service_(service), state_(std::move(state)), purpose_(purpose), finish_(std::move(finish)) {
  std::vector<const BundleNeed*> missing;
  std::int64_t stillToCome = 0;
  for (const BundleNeed& need : needs) {
    if (need.present) continue;
    const BundleRequestOptions& bundle = *need.location->Data();
    if (!need.localPath.empty()) {
      throw std::runtime_error("bundle '" + bundle.BundleName + "' is not in the package: no file '" +
                               need.localPath + "'");
    }
    missing.push_back(&need);
    if (__builtin_add_overflow(totalBytes_, bundle.BundleSize, &totalBytes_) ||
        __builtin_add_overflow(stillToCome, bundle.BundleSize - service.Cache().PartialBytes(bundle), &stillToCome)) {
      throw std::runtime_error("the download is too large: its bundle sizes add up beyond 2^63 bytes");
    }
  }
  if (missing.empty()) return;
  service.Cache().EnsureFolders();
  const std::int64_t available = service.Cache().FreeBytes();
  if (stillToCome > available) {
    throw std::runtime_error("not enough disk space: need " + std::to_string(stillToCome) + " bytes, " +
                             std::to_string(available) + " available");
  }
  service.Downloader().SetLimit(TransferLimit());
  for (const BundleNeed* need : missing) {
    fetches_.push_back(service.Downloader().Fetch(*need->location->Data(), need->address, purpose_ == Purpose::Key));
  }
}

bool BundleDownloadJob::Advance() {
  std::int64_t downloaded = 0;
  bool allDone = true;
  for (const auto& fetch : fetches_) {
    if (fetch->GetPhase() == BundleFetch::Phase::Failed) {
      state_->Fail(fetch->Error());
      if (purpose_ == Purpose::Update) {
        for (const auto& kept : fetches_) state_->KeepUntilRelease(kept);
      }
      fetches_.clear();
      return true;
    }
    allDone = allDone && fetch->GetPhase() == BundleFetch::Phase::Succeeded;
    downloaded += fetch->DownloadedBytes();
  }
  state_->SetProgress(downloaded, totalBytes_);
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
  state_->Abort();
}
