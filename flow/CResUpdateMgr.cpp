#include "flow/CResUpdateMgr.h"

#include <fstream>
#include <sstream>

#include "flow/CHotFixMgr.h"
#include "flow/CVersionMgr.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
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

std::string CResUpdateMgr::mClientConfigURL() { return Settings::Current().Get("package") + "/CClientInfo.json"; }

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
  // The package's built-in text resource; absent means no bundle ships with the package.
  std::ifstream file(Settings::Current().Get("package") + "/ResListInApk", std::ios::binary);
  mResListInApk.clear();
  if (file) {
    std::ostringstream content;
    content << file.rdbuf();
    std::string text = content.str();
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

Routine CResUpdateMgr::CheckUpdate() {
  ShowLoadingInfo("获取更新中...", 0);
  _updateKeys.clear();
  Log::Warning("this build has no content catalog service yet: the update flow stops before the content check");
  co_return;
}

Routine CResUpdateMgr::DownAssetImpl() {
  Log::Warning("this build has no content download service yet");
  co_return;
}

void CResUpdateMgr::ShowLoadingInfo(const std::string& tips, float percent) {
  CHotFixMgr* driver = CHotFixMgr::Instance.get();
  if (driver != nullptr && driver->mHotFixPanel) driver->ShowLoadingInfo(tips, percent);
}
