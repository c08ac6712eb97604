#include "flow/CResUpdateMgr.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "flow/CHotFixMgr.h"
#include "flow/CVersionMgr.h"
#include "platform/core/Log.h"
#include "flow/FlowSettings.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& CResUpdateMgr::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<CResUpdateMgr, Component>("CResUpdateMgr")
                                    .Field("curUpdateIndex", &CResUpdateMgr::curUpdateIndex)
                                    .Field("totalDownLoadSize", &CResUpdateMgr::totalDownLoadSize)
                                    .Field("hasDownLoadSize", &CResUpdateMgr::hasDownLoadSize)
                                    .Method("UpdateCatalog", &CResUpdateMgr::UpdateCatalog)
                                    .Method("DownloadRes", &CResUpdateMgr::DownloadRes)
                                    .Done();
  return type;
}

std::string CResUpdateMgr::mClientConfigURL() { return FlowSettings().Get("package") + "/CClientInfo.json"; }

void CResUpdateMgr::InitData() {
  CSingletonBaseInClient<CResUpdateMgr>::InitData();
  _updateKeys.clear();
  mResListInApk.clear();
}

void CResUpdateMgr::Tick() {
  switch (CVersionMgr::Instance()->mCheckUpdateState) {
    case UpdateDataState::StartLoadConfig: CVersionMgr::Instance()->StartLoadVersion(); break;
    case UpdateDataState::StartCheckUpdate: UpdateCatalog(); break;
    case UpdateDataState::StartDownloadUpdate: DownloadRes(); break;
    default: break;
  }
}

void CResUpdateMgr::LoadResListInApk() {
  // Absent means no bundle ships with the package.
  const std::optional<std::string> resource = Assets::LoadTextResource("ResListInApk");
  mResListInApk.clear();
  if (resource) {
    std::string text = *resource;
    std::erase(text, '\r');
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = text.find('\n', start);
      mResListInApk.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  Log::Error("mResListInApk return : " + std::to_string(mResListInApk.size()));
  Assets::SetInternalIdTransformFunc(
      [self = Handle<CResUpdateMgr>(this)](const ResourceLocation& location) { return self->InternalIdTransformFunc(location); });
  CVersionMgr::Instance()->StartLoadConfigAddress(mClientConfigURL());
}

void CResUpdateMgr::UpdateCatalog() {
  CVersionMgr::Instance()->mCheckUpdateState = UpdateDataState::CheckUpdateing;
  StartRoutine(CheckUpdate());
}

void CResUpdateMgr::DownloadRes() {
  CVersionMgr::Instance()->mCheckUpdateState = UpdateDataState::Downloading;
  ShowLoadingInfo("开始更新...", 0);
  StartRoutine(DownAssetImpl());
}

std::string CResUpdateMgr::InternalIdTransformFunc(const ResourceLocation& location) {
  if (location.Data() != nullptr) {
    const std::string path = Assets::LocalContentFolder() + "/Bundles/" + location.PrimaryKey();
    if (std::find(mResListInApk.begin(), mResListInApk.end(), location.PrimaryKey()) != mResListInApk.end()) {
      return path;
    }
  }
  std::string id = location.InternalId();
  const std::shared_ptr<CSVersionInfo>& current = CVersionMgr::Instance()->curVersionInfo;
  if (current && current->ChangedResUrl() && !current->ChangedResUrl()->empty()) {
    const std::string from = current->ApkResUrl().value_or("");
    // An empty ApkResUrl would match everywhere; such an entry has nothing to replace.
    if (!from.empty()) {
      const std::string& to = *current->ChangedResUrl();
      for (std::size_t at = id.find(from); at != std::string::npos; at = id.find(from, at + to.size())) {
        id.replace(at, from.size(), to);
      }
    }
  }
  const bool remote = id.find("http://") != std::string::npos || id.find("https://") != std::string::npos;
  if (remote && current) {
    const std::string suffix = current->CDNVersion().value_or("");
    if (id.find(suffix) == std::string::npos) return id + suffix;
  }
  return id;
}

Routine CResUpdateMgr::CheckUpdate() {
  ShowLoadingInfo("获取更新中...", 0);
  _updateKeys.clear();
  AsyncOperationHandle<bool> init = Assets::InitializeAsync();
  co_await init;
  AsyncOperationHandle<std::vector<std::string>> checkHandle = Assets::CheckForCatalogUpdates();
  co_await checkHandle;
  if (checkHandle.Status() == AsyncOperationStatus::Failed) {
    ShowLoadingInfo("获取更新失败!", 0);
    if (CHotFixMgr* driver = CHotFixMgr::Instance.get()) {
      driver->ShowTips("获取更新失败!请检查网络或设备是否正常,再尝试获取...", "继续获取",
                       UIAction::Bind(this, &CResUpdateMgr::UpdateCatalog), false);
    }
    // The reason goes to operators at warning level; the error line itself is the fixed text.
    Log::Warning("the content catalog check failed: " + checkHandle.OperationException());
    Log::Error("获取更新失败!");
    checkHandle.Release();
    co_return;
  }
  const std::vector<std::string> changed = checkHandle.Result();
  Log::Info("更新===" + std::to_string(changed.size()));
  if (changed.empty()) {
    ShowLoadingInfo("不需要更新!", 1);
    Log::Error("不需要更新!");
    // Served content is found only through a catalog the package ships: without one the check
    // has nothing to compare, and every asset the game asks for is missing.
    const std::string folder = Assets::LocalContentFolder();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(folder + "/catalog.json", ec) && !std::filesystem::is_directory(folder + "/catalogs", ec)) {
      Log::Warning("the package ships no content catalog ('" + folder + "/catalog.json'): served content is neither checked nor downloaded");
    }
    CVersionMgr::Instance()->mCheckUpdateState = UpdateDataState::Downloaded;
    checkHandle.Release();
    Assets::RemoveUnusedFiles(HOUSEKEEPING_SECONDS);
    co_return;
  }
  AsyncOperationHandle<std::vector<std::shared_ptr<ResourceLocator>>> updateHandle = Assets::UpdateCatalogs(changed);
  co_await updateHandle;
  if (updateHandle.Status() == AsyncOperationStatus::Failed) {
    // A failed catalog update yields no locators to survey: it is reported like a failed check, so
    // that a press can retry instead of the flow standing still.
    ShowLoadingInfo("获取更新失败!", 0);
    if (CHotFixMgr* driver = CHotFixMgr::Instance.get()) {
      driver->ShowTips("获取更新失败!请检查网络或设备是否正常,再尝试获取...", "继续获取",
                       UIAction::Bind(this, &CResUpdateMgr::UpdateCatalog), false);
    }
    Log::Error("the content catalogs could not be updated: " + updateHandle.OperationException());
    updateHandle.Release();
    checkHandle.Release();
    co_return;
  }
  const std::vector<std::shared_ptr<ResourceLocator>> locators = updateHandle.Result();
  for (std::size_t i = 0; i < locators.size(); ++i) {
    AsyncOperationHandle<std::int64_t> sizeHandle = Assets::GetDownloadSizeAsync(locators[i]->Keys());
    co_await sizeHandle;
    if (sizeHandle.Status() == AsyncOperationStatus::Succeeded && sizeHandle.Result() > 0) {
      totalDownLoadSize += static_cast<float>(sizeHandle.Result());
      for (const std::string& key : locators[i]->Keys()) _updateKeys.push_back(key);
    }
    sizeHandle.Release();
    // With no key gathered yet the quotient is infinite, which the panel shows as full.
    ShowLoadingInfo("获取更新中...", static_cast<float>(i + 1) / static_cast<float>(_updateKeys.size()));
  }
  updateHandle.Release();
  hasDownLoadSize = 0;
  ShowLoadingInfo("获取更新完成!", 1);
  curUpdateIndex = 0;
  CVersionMgr::Instance()->mCheckUpdateState = UpdateDataState::StartDownloadUpdate;
  checkHandle.Release();
}

std::string CResUpdateMgr::FormatMB(float megabytes) {
  // The float's shortest exact digits, then rounded to two places with halves away from zero:
  // 0.125 shows as "0.13", 12.5 as "12.50".
  char digits[64];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, megabytes, std::chars_format::fixed);
  if (error != std::errc()) return "0.00";
  std::string text(digits, end);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.erase(0, 1);
  if (text == "inf" || text == "nan") return negative ? "-" + text : text;
  std::size_t dot = text.find('.');
  if (dot == std::string::npos) {
    dot = text.size();
    text += '.';
  }
  while (text.size() < dot + 4) text += '0';
  const bool up = text[dot + 3] >= '5';
  text.resize(dot + 3);
  if (up) {
    std::size_t at = text.size();
    for (;;) {
      if (at == 0) {
        text.insert(text.begin(), '1');
        break;
      }
      --at;
      if (text[at] == '.') continue;
      if (text[at] != '9') {
        ++text[at];
        break;
      }
      text[at] = '0';
    }
  }
  if (negative && text.find_first_not_of("0.") != std::string::npos) text.insert(text.begin(), '-');
  return text;
}

std::string CResUpdateMgr::SizeText(float downloadedBytes, int index) const {
  const auto toMB = [](float bytes) { return bytes * 0.0009765625f * 0.0009765625f; };
  return "下载更新(" + FormatMB(toMB(downloadedBytes)) + "MB/" + FormatMB(toMB(totalDownLoadSize)) + "MB)\n校验文件数量(" +
         std::to_string(index) + "/" + std::to_string(_updateKeys.size()) + ")";
}

void CResUpdateMgr::ReportDownloadFailure(int index, const DownloadStatus& status) {
  curUpdateIndex = index;
  Log::Error("下载失败:  " + std::to_string(curUpdateIndex) + " = " + status.ToString());
  ShowLoadingInfo("更新失败!!!", static_cast<float>(index) / static_cast<float>(_updateKeys.size()));
  if (CHotFixMgr* driver = CHotFixMgr::Instance.get()) {
    driver->ShowTips("更新失败!请检查网络或设备是否正常,再尝试更新...", "继续更新",
                     UIAction::Bind(this, &CResUpdateMgr::DownloadRes), false);
  }
}

namespace {

// Done at the next frame, or as soon as the operation is.
struct FrameOrDone {
  AsyncOperationHandle<bool> operation;
  std::int64_t frame = 0;
  bool IsDone() const { return operation.IsDone() || Time::Frame() > frame; }
};

}  // namespace

Routine CResUpdateMgr::DownAssetImpl() {
  AsyncOperationHandle<bool> init = Assets::InitializeAsync();
  // Initialized already (the catalog check did it): the download starts within this same phase,
  // not a frame later.
  const Promptly<AsyncOperationHandle<bool>> initialized{init};
  co_await initialized;
  const std::shared_ptr<CSVersionInfo> current = CVersionMgr::Instance()->curVersionInfo;
  const bool isShowDownloadSize = current && current->IsShowUpdateSize();
  // Script code may have written the index: a negative one starts at the first key.
  if (curUpdateIndex < 0) {
    Log::Warning("curUpdateIndex " + std::to_string(curUpdateIndex) + " is negative; the download starts at key 0");
    curUpdateIndex = 0;
  }
  const int keyCount = static_cast<int>(std::min<std::size_t>(_updateKeys.size(), INT32_MAX));
  // The bundles of every key still to come are fetched ahead, several at once across keys, while
  // the loop below walks the keys one by one; each key's download then mostly finds its bundles
  // there or on their way. The disk must hold all of them before anything starts.
  AsyncOperationHandle<bool> ahead;
  if (curUpdateIndex < keyCount) {
    const std::vector<std::string> remaining(_updateKeys.begin() + curUpdateIndex, _updateKeys.end());
    Result<AsyncOperationHandle<bool>> started = Assets::DownloadDependenciesIfPossible(remaining);
    if (!started) {
      DownloadStatus status;
      status.Failure = started.error();
      ReportDownloadFailure(curUpdateIndex, status);
      co_return;
    }
    ahead = std::move(started).value();
  }
  // Bytes of the keys finished before this run; what the fetches ahead add is counted on top.
  const float phaseBase = hasDownLoadSize;
  float shown = hasDownLoadSize;
  const auto aheadBytes = [&](bool completedOnly) {
    if (!ahead.IsValid()) return 0.0f;
    const DownloadStatus status = ahead.GetDownloadStatus();
    return static_cast<float>(completedOnly ? status.CompletedBytes : status.DownloadedBytes);
  };
  // The count shown never goes backwards and never passes the total.
  const auto showSize = [&](float candidate, int index) {
    shown = std::min(std::max({shown, candidate, phaseBase + aheadBytes(false)}), totalDownLoadSize);
    ShowLoadingInfo(SizeText(shown, index), shown / totalDownLoadSize);
  };
  for (int i = curUpdateIndex;; ++i) {
    // Once the fetches ahead have all succeeded, every key still to walk has its bundles in the
    // cache: each would find nothing to download.
    if (i < keyCount && ahead.IsValid() && ahead.IsDone() && ahead.Status() == AsyncOperationStatus::Succeeded) i = keyCount;
    if (i >= keyCount) {
      // Every surveyed byte is in the cache now. Counting bundles fetched ahead reads their
      // operation's completed bytes, which may trail the cache by a completion not yet delivered.
      hasDownLoadSize = totalDownLoadSize;
      ShowLoadingInfo("下载完毕!", 1);
      CVersionMgr::Instance()->mCheckUpdateState = UpdateDataState::Downloaded;
      ahead.Release();
      Assets::RemoveUnusedFiles(HOUSEKEEPING_SECONDS);
      co_return;
    }
    if (isShowDownloadSize) showSize(hasDownLoadSize, i);
    AsyncOperationHandle<std::int64_t> downloadsize = Assets::GetDownloadSizeAsync(_updateKeys[static_cast<std::size_t>(i)]);
    // Keys whose bundles were fetched ahead take no frame each: the size is known at once.
    const Promptly<AsyncOperationHandle<std::int64_t>> sizeKnown{downloadsize};
    co_await sizeKnown;
    if (downloadsize.Status() == AsyncOperationStatus::Failed) {
      ReportDownloadFailure(i, downloadsize.GetDownloadStatus());
      downloadsize.Release();
      ahead.Release();
      co_return;
    }
    if (downloadsize.Result() > 0) {
      const float lastDownSize = hasDownLoadSize;
      const std::int64_t tempSize = downloadsize.Result();
      AsyncOperationHandle<bool> downloadHandle = Assets::DownloadDependenciesAsync(_updateKeys[static_cast<std::size_t>(i)]);
      while (!downloadHandle.IsDone() && downloadHandle.Status() != AsyncOperationStatus::Failed) {
        if (isShowDownloadSize) {
          showSize(lastDownSize + static_cast<float>(downloadHandle.GetDownloadStatus().DownloadedBytes), i);
        }
        // The next frame, or sooner when the download ends first (its bundles were fetched ahead).
        const Promptly<FrameOrDone> wait{FrameOrDone{downloadHandle, Time::Frame()}};
        co_await wait;
      }
      if (downloadHandle.Status() == AsyncOperationStatus::Failed) {
        ReportDownloadFailure(i, downloadHandle.GetDownloadStatus());
        downloadHandle.Release();
        downloadsize.Release();
        // Transfers still running ahead stop with it; their partial files wait for the retry.
        ahead.Release();
        co_return;
      }
      hasDownLoadSize = lastDownSize + static_cast<float>(tempSize);
      downloadHandle.Release();
    }
    // Bundles of this key that were fetched ahead count as done too.
    hasDownLoadSize = std::min(std::max(hasDownLoadSize, phaseBase + aheadBytes(true)), totalDownLoadSize);
    downloadsize.Release();
    if (!current || !current->IsShowUpdateSize()) {
      ShowLoadingInfo("更新中...", static_cast<float>(i) / static_cast<float>(_updateKeys.size()));
    }
  }
}

void CResUpdateMgr::ShowLoadingInfo(const std::string& tips, float percent) {
  CHotFixMgr* driver = CHotFixMgr::Instance.get();
  if (driver != nullptr && driver->mHotFixPanel) driver->ShowLoadingInfo(tips, percent);
}
