#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Delegate.h"
#include "platform/ui/UIAction.h"

// The prompt: a message, one action button and an optional cancel button. Used for the retry
// prompts after network failures and to offer a new installer.
class UIDownLoadAppTipsPanel : public Component {
  SHELL_OBJECT_TYPE(UIDownLoadAppTipsPanel)

 public:
  void RefreshUI(const std::string& tips, const std::string& btnName, UIAction call, bool showCancel);
  void OnAppAddressMsg();
  // The two buttons; front ends press them.
  void OnBtnDownObjClick();
  void OnBtnCancelObjClick();

  bool isLoaded = false;
  bool isClick = false;
  UIAction callback;

  // What the prompt shows now (the prompt's object being active means it is open).
  bool IsOpen() const;
  const std::string& Tips() const { return tips_; }
  const std::string& ButtonName() const { return btnName_; }
  bool ShowsCancel() const { return showCancel_; }
  // Installer addresses handed to the system to open, in order.
  const std::vector<std::string>& OpenedAddresses() const { return opened_; }

  DelegateList<void()> Changed;

 private:
  std::string tips_;
  std::string btnName_;
  bool showCancel_ = false;
  std::vector<std::string> opened_;
};
