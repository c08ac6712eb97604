#include "flow/UIDownLoadAppTipsPanel.h"

#include "device/HttpRequestLocalMgr.h"
#include "flow/CHotFixMgr.h"
#include "flow/CVersionMgr.h"
#include "flow/InstallerHosts.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/host/AddressOpener.h"

const TypeInfo& UIDownLoadAppTipsPanel::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<UIDownLoadAppTipsPanel, Component>("UIDownLoadAppTipsPanel")
                                    .Field("_LbTips", &UIDownLoadAppTipsPanel::_LbTips)
                                    .Field("_LbTips_fan", &UIDownLoadAppTipsPanel::_LbTips_fan)
                                    .Field("_LbBtnName", &UIDownLoadAppTipsPanel::_LbBtnName)
                                    .Field("_LbBtnName_fan", &UIDownLoadAppTipsPanel::_LbBtnName_fan)
                                    .Field("_BtnDownObj", &UIDownLoadAppTipsPanel::_BtnDownObj)
                                    .Field("_BtnCancelObj", &UIDownLoadAppTipsPanel::_BtnCancelObj)
                                    .Field("isLoaded", &UIDownLoadAppTipsPanel::isLoaded)
                                    .Field("isClick", &UIDownLoadAppTipsPanel::isClick)
                                    .Method("OnAppAddressMsg", &UIDownLoadAppTipsPanel::OnAppAddressMsg)
                                    .Method("OnBtnDownObjClick", &UIDownLoadAppTipsPanel::OnBtnDownObjClick)
                                    .Method("OnBtnCancelObjClick", &UIDownLoadAppTipsPanel::OnBtnCancelObjClick)
                                    .Done();
  return type;
}

// Without a driver (a prompt shown outside the update scene) the simplified variant is shown.
bool UIDownLoadAppTipsPanel::IsSimp() const {
  CHotFixMgr* driver = CHotFixMgr::Instance.get();
  return driver == nullptr || driver->isSimp;
}

// The prompt starts closed, so this runs when it first opens; a clone wires its own buttons.
void UIDownLoadAppTipsPanel::Created() {
  if (Button* down = _BtnDownObj.get()) {
    down->onClick().AddListener(UIAction::Bind(this, &UIDownLoadAppTipsPanel::OnBtnDownObjClick));
  }
  if (Button* cancel = _BtnCancelObj.get()) {
    cancel->onClick().AddListener(UIAction::Bind(this, &UIDownLoadAppTipsPanel::OnBtnCancelObjClick));
  }
}

void UIDownLoadAppTipsPanel::RefreshUI(const std::string& tips, const std::string& btnName, UIAction call,
                                       bool showCancel) {
  sceneObject().SetActive(true);
  if (Button* cancel = _BtnCancelObj.get()) cancel->sceneObject().SetActive(showCancel);
  std::string shownTips = tips;
  std::string shownButton = btnName;
  if (!((call && !tips.empty()) || showCancel)) {
    shownTips = COMPULSORY_TIPS;
    shownButton = DOWNLOAD_BUTTON;
    call = UIAction();
  }
  callback = call;
  const bool simp = IsSimp();
  SetTextInfo(_LbTips.get(), shownTips, simp);
  SetTextInfo(_LbTips_fan.get(), shownTips, !simp);
  SetTextInfo(_LbBtnName.get(), shownButton, simp);
  SetTextInfo(_LbBtnName_fan.get(), shownButton, !simp);
  Changed.Invoke();
}

// A hidden label keeps its earlier text.
void UIDownLoadAppTipsPanel::SetTextInfo(Text* text, const std::string& tips, bool isShow) {
  if (text == nullptr) return;
  text->sceneObject().SetActive(isShow);
  if (isShow) text->SetText(tips);
}

void UIDownLoadAppTipsPanel::OnBtnDownObjClick() {
  if (callback) {
    sceneObject().SetActive(false);
    Changed.Invoke();
    // A copy: the action may open the prompt again with a new one.
    const UIAction action = callback;
    action();
    return;
  }
  if (!isLoaded) {
    isClick = true;  // the press waits for the installer address
    return;
  }
  const std::optional<std::string>& answer = CVersionMgr::Instance()->appDownLoadAddress;
  if (!answer) return;
  // The central server answers in plain text, often with a line break after the address.
  const std::size_t first = answer->find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return;
  const std::string address = answer->substr(first, answer->find_last_not_of(" \t\r\n") - first + 1);
  // With a signed version list the installer must come from a host the package names.
  if (const Result<void> allowed = InstallerHosts::Check(address); !allowed) {
    Log::Error("the installer address " + std::string(AddressOpener::IsOpenable(address) ? "'" + address + "' " : "") +
               "is refused: " + allowed.error());
    return;
  }
  // A refused or failed open is logged by the opener; the prompt stays and the next press tries again.
  if (!AddressOpener::Open(address)) return;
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

bool UIDownLoadAppTipsPanel::IsOpen() const { return sceneObject().activeSelf(); }

namespace {
const std::string& TextOf(const Handle<Text>& label) {
  static const std::string none;
  const Text* text = label.get();
  return text == nullptr ? none : text->text();
}
}  // namespace

const std::string& UIDownLoadAppTipsPanel::Tips() const { return TextOf(IsSimp() ? _LbTips : _LbTips_fan); }

const std::string& UIDownLoadAppTipsPanel::ButtonName() const {
  return TextOf(IsSimp() ? _LbBtnName : _LbBtnName_fan);
}

bool UIDownLoadAppTipsPanel::ShowsCancel() const {
  const Button* cancel = _BtnCancelObj.get();
  return cancel != nullptr && cancel->sceneObject().activeSelf();
}
