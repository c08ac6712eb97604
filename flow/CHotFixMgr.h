#pragma once
#include <string>

#include "flow/UIDownLoadAppTipsPanel.h"
#include "flow/UIHotFixPanel.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Transform.h"
#include "platform/ui/UIAction.h"

// The update scene's flow driver. On creation it wires up the device language, the loading panel,
// log forwarding and the resource update manager; every frame it acts at the two decision points
// of the flow: whether a new installer is needed (state 3) and when to enter the game (state 11).
class CHotFixMgr : public Component {
  SHELL_OBJECT_TYPE(CHotFixMgr)

 public:
  // The driver of the current update scene; missing outside it.
  static inline Handle<CHotFixMgr> Instance;

  bool isSimp = false;
  Handle<Transform> mUIRoot;
  Handle<UIHotFixPanel> mHotFixPanel;
  Handle<UIDownLoadAppTipsPanel> mDownLoadPanel;

  // The transform of the active object named "Canvas", cached; nullptr (and an error line) when
  // there is none.
  Transform* UIRoot();
  void ShowLoadingInfo(const std::string& tips, float value);
  void ShowTips(const std::string& tips, const std::string& btnName, UIAction call, bool showCancel);
  void OnLoadAppAddressCallback();

  static constexpr const char* GAME_SCENE = "MainScene_HotFix";

 protected:
  void Created() override;
  void Tick() override;
  void Destroying() override;
};
