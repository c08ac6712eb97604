#include "script/GameScene.h"

#include <string>

#include "device/CSDKCallBack.h"
#include "flow/CHotFixMgr.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "script/ILEntrance.h"

void GameScene::Register() {
  Engine::RegisterScene(CHotFixMgr::GAME_SCENE, [] {
    // The SDK callback object, which the host addresses by name; made before the script entrance
    // so that the module finds CSDKCallBack.Instance set. It survives later scene changes.
    CSDKCallBack::CreateInScene();
    SceneObject* holder = SceneObject::Create("GameEntrance");
    holder->AddComponent<ILEntrance>();
    Log::Info(std::string("entered the game scene ") + CHotFixMgr::GAME_SCENE);
  });
}
