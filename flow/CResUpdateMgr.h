#pragma once
#include <string>
#include <vector>

#include "platform/assets/Assets.h"
#include "platform/core/CSingletonBaseInClient.h"
#include "platform/core/Routine.h"

// Brings the downloadable content up to date before the game scene, and starts the read of the
// client configuration. Its frame tick runs states 1, 6 and 8 of the update flow for the life of
// the process.
class CResUpdateMgr : public CSingletonBaseInClient<CResUpdateMgr> {
  SHELL_OBJECT_TYPE(CResUpdateMgr)

 public:
  std::vector<std::string> _updateKeys;
  // Primary keys of the bundles shipped inside the package.
  std::vector<std::string> mResListInApk;
  std::int32_t curUpdateIndex = 0;
  float totalDownLoadSize = 0;
  float hasDownLoadSize = 0;

  // The package files folder's address followed by "/CClientInfo.json".
  static std::string mClientConfigURL();

  void LoadResListInApk();
  // The location rewrite hook: package bundles come from the package, remote addresses get the
  // version list's server and suffix.
  std::string InternalIdTransformFunc(const ResourceLocation& location);
  void UpdateCatalog();
  void DownloadRes();

  // "下载更新(dMB/totalMB)\n校验文件数量(index/keys)" with the sizes in MB as "0.00" shows them.
  std::string SizeText(float downloadedBytes, int index) const;
  // Two decimals, halves rounded away from zero.
  static std::string FormatMB(float megabytes);
  // Time the housekeeping after an update may take on the frame thread; the rest waits.
  static constexpr double HOUSEKEEPING_SECONDS = 0.05;

 protected:
  void InitData() override;
  void Tick() override;

 private:
  Routine CheckUpdate();
  Routine DownAssetImpl();
  void ShowLoadingInfo(const std::string& tips, float percent);
  void ReportDownloadFailure(int index, const DownloadStatus& status);
};
