#pragma once
#include <string>

#include "flow/UIDownLoadAppTipsPanel.h"
#include "flow/UIHotFixPanel.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"

// The first scene: the flow driver, the loading panel and the prompt under a "Canvas" root.
//
//   Canvas                       (RectTransform, Canvas 1280x720)
//     EventSystem
//     UIHotFixPanel              (UIHotFixPanel)
//       Root/title, Root/title_fan, Root/Start, Root/Start_fan
//       Root/Loading/LoadingTips, LoadingTips_fan, loadValue, Progress (Slider; Fill Area/Fill)
//     UIDownLoadAppTipsPanel     (UIDownLoadAppTipsPanel, closed at start)
//       Window/LbTips, LbTips_fan
//       Window/BtnDown (Button)/LbBtnName, LbBtnName_fan
//       Window/BtnCancel (Button)/LbCancel
//   HotFixMgr                    (CHotFixMgr)
//
// The event system sits below the canvas so that the scene's roots stay the canvas and the
// driver, in front of the managers the driver makes.
class UpdateScene {
 public:
  static constexpr const char* NAME = "UpdateScene";
  // Registers the scene's builder with the engine's scene table (idempotent).
  static void Register();
  static void Build();

  // The parts of the scene, each usable on its own (a panel shown without the driver).
  // The "Canvas" root with the event system below it.
  static SceneObject* BuildCanvas();
  static UIHotFixPanel* BuildLoadingPanel(Transform& canvas);
  // Built closed, with its designer fields assigned.
  static UIDownLoadAppTipsPanel* BuildPrompt(Transform& canvas);
};
