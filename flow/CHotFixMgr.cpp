#include "flow/CHotFixMgr.h"

#include "device/COutLogManager.h"
#include "device/HttpRequestLocalMgr.h"
#include "flow/CResUpdateMgr.h"
#include "flow/CVersionMgr.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& CHotFixMgr::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<CHotFixMgr, Component>("CHotFixMgr")
                                    .Field("isSimp", &CHotFixMgr::isSimp)
                                    .Field("mHotFixPanel", &CHotFixMgr::mHotFixPanel)
                                    .Field("mDownLoadPanel", &CHotFixMgr::mDownLoadPanel)
                                    .Method("ShowLoadingInfo", &CHotFixMgr::ShowLoadingInfo)
                                    .Method("OnLoadAppAddressCallback", &CHotFixMgr::OnLoadAppAddressCallback)
                                    .Done();
  return type;
}

// The order matters: asking for the language creates HttpRequestLocalMgr, registering log
// forwarding creates COutLogManager and then CVersionMgr (whose log switch starts on), and the
// resource list read creates CResUpdateMgr and starts reading the client configuration.
void CHotFixMgr::Created() {
  Instance = Handle<CHotFixMgr>(this);
  // A host that cannot answer must not keep the update flow from starting: the language is then
  // not known to be simplified, which is the answer for anything but "1".
  try {
    isSimp = HttpRequestLocalMgr::Instance()->IsSimpDeviceLanguage();
  } catch (const std::exception& e) {
    isSimp = false;
    Log::Error(std::string("the device language could not be read, traditional texts are shown: ") + e.what());
  }
  mHotFixPanel->InitInfo();
  COutLogManager::Instance()->RegLogEvent();
  CResUpdateMgr::Instance()->LoadResListInApk();
}

void CHotFixMgr::Destroying() {
  // This driver already reads as missing here; a newer live driver keeps its place.
  if (Instance.IsMissing()) Instance.Reset();
}

void CHotFixMgr::Tick() {
  CVersionMgr* versions = CVersionMgr::Instance();
  switch (versions->mCheckUpdateState) {
    case UpdateDataState::Downloaded:
      ShowLoadingInfo("加载中...", 0);
      Engine::Current().LoadScene(GAME_SCENE);
      versions->mCheckUpdateState = UpdateDataState::ResLoading;
      HttpRequestLocalMgr::Instance()->RequestData(3);
      break;
    case UpdateDataState::LoadConfiged: {
      if (!versions->curVersionInfo) {
        ShowLoadingInfo("加载配置出错...", 0);
        versions->mCheckUpdateState = UpdateDataState::None;
        versions->FailStart(versions->MissingEntryReason());
        break;
      }
      if (versions->NeedDownLoadNewApp()) {
        std::string tips;
        std::string btnName;
        bool showCancel = false;
        if (versions->curVersionInfo->IsDownLoadNewApp()) {
          ShowLoadingInfo("请联系客服下载最新安装包...", 0);
        } else {
          tips = "游戏有新版本更新,为了您更好的体验游戏,推荐您下载最新安装包!";
          btnName = "点击下载";
          showCancel = true;
        }
        versions->mCheckUpdateState = UpdateDataState::None;
        versions->LoadAppAddress();
        ShowTips(tips, btnName, UIAction(), showCancel);
        break;
      }
      versions->mCheckUpdateState = UpdateDataState::StartCheckUpdate;
      HttpRequestLocalMgr::Instance()->RequestData(2);
      break;
    }
    default:
      break;
  }
}

Transform* CHotFixMgr::UIRoot() {
  if (mUIRoot) return mUIRoot.get();
  if (SceneObject* canvas = SceneObject::Find("Canvas")) {
    mUIRoot = Handle<Transform>(&canvas->transform());
  } else {
    Log::Error("UI没有找到根节点！！！");
  }
  return mUIRoot.get();
}

void CHotFixMgr::ShowLoadingInfo(const std::string& tips, float value) {
  if (mHotFixPanel) mHotFixPanel->ShowLoadingInfo(tips, value);
}

void CHotFixMgr::ShowTips(const std::string& tips, const std::string& btnName, UIAction call, bool showCancel) {
  if (mDownLoadPanel) mDownLoadPanel->RefreshUI(tips, btnName, std::move(call), showCancel);
}

void CHotFixMgr::OnLoadAppAddressCallback() {
  if (mDownLoadPanel) mDownLoadPanel->OnAppAddressMsg();
}
