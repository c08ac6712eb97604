#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Delegate.h"

// The loading screen: title and start area in the device's script variant, a tip line and a
// progress value shown as "{0}%". Front ends subscribe to Changed to draw it.
class UIHotFixPanel : public Component {
  SHELL_OBJECT_TYPE(UIHotFixPanel)

 public:
  void InitInfo();
  void ShowLoadingInfo(const std::string& tips, float value);

  // What the panel shows now.
  const std::string& Tips() const { return tips_; }
  // The progress after the upper clamp to 1 (no lower clamp).
  float Value() const { return value_; }
  // The percentage label's text, "#0.0" of value × 100 followed by "%".
  const std::string& PercentText() const { return percentText_; }
  // True when the simplified-script objects are the visible ones.
  bool ShowsSimplified() const { return showsSimplified_; }

  DelegateList<void()> Changed;

 private:
  bool IsSimp() const;
  std::string tips_;
  float value_ = 0;
  std::string percentText_ = "0.0%";
  bool showsSimplified_ = true;
};
