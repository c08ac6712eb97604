#include "flow/UIDownLoadAppTipsPanel.h"

#include "device/HttpRequestLocalMgr.h"
#include "flow/CVersionMgr.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/host/AddressOpener.h"

const TypeInfo& UIDownLoadAppTipsPanel::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<UIDownLoadAppTipsPanel, Component>("UIDownLoadAppTipsPanel")
                                    .Field("isLoaded", &UIDownLoadAppTipsPanel::isLoaded)
                                    .Field("isClick", &UIDownLoadAppTipsPanel::isClick)
                                    .Method("OnAppAddressMsg", &UIDownLoadAppTipsPanel::OnAppAddressMsg)
                                    .Done();
  return type;
}

bool UIDownLoadAppTipsPanel::IsOpen() const { return sceneObject().activeSelf(); }

void UIDownLoadAppTipsPanel::RefreshUI(const std::string& tips, const std::string& btnName, UIAction call,
                                       bool showCancel) {
  sceneObject().SetActive(true);
  std::string shownTips = tips;
  std::string shownButton = btnName;
  if (!((call && !tips.empty()) || showCancel)) {
    shownTips = "当前版本差异过大,为了您更好的体验游戏,请安装最新安装包!";
    shownButton = "点击下载";
    call = UIAction();
  }
  callback = call;
  tips_ = shownTips;
  btnName_ = shownButton;
  showCancel_ = showCancel;
  Changed.Invoke();
}

void UIDownLoadAppTipsPanel::OnBtnDownObjClick() {
  if (callback) {
    sceneObject().SetActive(false);
    Changed.Invoke();
    const UIAction action = callback;
    action();
    return;
  }
  if (!isLoaded) {
    isClick = true;  // the press waits for the installer address
    return;
  }
  const std::optional<std::string>& address = CVersionMgr::Instance()->appDownLoadAddress;
  if (address && !address->empty()) {
    opened_.push_back(*address);
    AddressOpener::Open(*address);
  }
}

void UIDownLoadAppTipsPanel::OnAppAddressMsg() {
  isLoaded = true;
  if (isClick) {
    OnBtnDownObjClick();
    isClick = false;
  }
}

void UIDownLoadAppTipsPanel::OnBtnCancelObjClick() {
  sceneObject().SetActive(false);
  Changed.Invoke();
  CVersionMgr::Instance()->mCheckUpdateState = UpdateDataState::StartCheckUpdate;
  HttpRequestLocalMgr::Instance()->RequestData(2);
}
