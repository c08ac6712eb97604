#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Delegate.h"
#include "platform/core/Handle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIAction.h"

// The prompt: a message, one action button and an optional cancel button. Used for the retry
// prompts after network failures and to offer a new installer. Message and caption exist in both
// script variants ("_fan" is the traditional twin); the driver's isSimp picks the visible one.
// The prompt's object being active means it is open.
class UIDownLoadAppTipsPanel : public Component {
  SHELL_OBJECT_TYPE(UIDownLoadAppTipsPanel)

 public:
  static constexpr const char* COMPULSORY_TIPS = "当前版本差异过大,为了您更好的体验游戏,请安装最新安装包!";
  static constexpr const char* DOWNLOAD_BUTTON = "点击下载";

  // Opens the prompt. Without an action and a message, and without a cancel button, it becomes
  // the compulsory installer prompt whose button opens the installer address.
  void RefreshUI(const std::string& tips, const std::string& btnName, UIAction call, bool showCancel);
  // The installer address request has answered (successfully or not).
  void OnAppAddressMsg();
  // What the two buttons do when pressed; front ends without pointer input call them directly.
  void OnBtnDownObjClick();
  void OnBtnCancelObjClick();

  // Designer fields, assigned by the scene.
  Handle<Text> _LbTips;
  Handle<Text> _LbTips_fan;
  Handle<Text> _LbBtnName;
  Handle<Text> _LbBtnName_fan;
  Handle<Button> _BtnDownObj;
  Handle<Button> _BtnCancelObj;

  bool isLoaded = false;
  // The action button was pressed before the installer address had come.
  bool isClick = false;
  // What the action button runs; none opens the installer address.
  UIAction callback;

  // What the prompt shows now, read from its parts.
  bool IsOpen() const;
  // The visible variant's message and caption.
  const std::string& Tips() const;
  const std::string& ButtonName() const;
  bool ShowsCancel() const;

  DelegateList<void()> Changed;

 protected:
  void Created() override;

 private:
  bool IsSimp() const;
  static void SetTextInfo(Text* text, const std::string& tips, bool isShow);
};
