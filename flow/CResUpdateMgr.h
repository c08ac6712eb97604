#pragma once
#include <string>
#include <vector>

#include "flow/CSingletonBaseInClient.h"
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
  void UpdateCatalog();
  void DownloadRes();

 protected:
  void InitData() override;
  void Tick() override;

 private:
  Routine CheckUpdate();
  Routine DownAssetImpl();
  void ShowLoadingInfo(const std::string& tips, float percent);
};
