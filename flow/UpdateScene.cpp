#include "flow/UpdateScene.h"

#include "flow/CHotFixMgr.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"

void UpdateScene::Register() { Engine::RegisterScene(NAME, &UpdateScene::Build); }

void UpdateScene::Build() {
  SceneObject* canvas = SceneObject::Create("Canvas");
  SceneObject* loading = SceneObject::Create("UIHotFixPanel", &canvas->transform());
  auto* hotFixPanel = loading->AddComponent<UIHotFixPanel>();
  SceneObject* prompt = SceneObject::Create("UIDownLoadAppTipsPanel", &canvas->transform());
  auto* downLoadPanel = prompt->AddComponent<UIDownLoadAppTipsPanel>();
  prompt->SetActive(false);

  // Built inactive so that the panels are assigned before the driver's creation step runs.
  SceneObject* driverObject = SceneObject::Create("HotFixMgr");
  driverObject->SetActive(false);
  auto* driver = driverObject->AddComponent<CHotFixMgr>();
  driver->mHotFixPanel = Handle<UIHotFixPanel>(hotFixPanel);
  driver->mDownLoadPanel = Handle<UIDownLoadAppTipsPanel>(downLoadPanel);
  driverObject->SetActive(true);
}
