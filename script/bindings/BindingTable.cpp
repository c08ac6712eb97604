/*
 * Fills the type registry once per process and installs it into script domains.
 * InstallBindingTable first makes sure the registry is filled and then has the domain build its
 * class tables from it. A second domain therefore reuses the registrations made for the first.
 */
#include "script/bindings/BindingTable.h"

#include <mutex>

#include "platform/script/ScriptDomain.h"
#include "platform/script/VmBindings.h"
#include "script/bindings/Bindings.h"

void RegisterBindingTable() {
  // Concurrent callers wait in call_once until the first has finished, so none goes on with a
  // half-filled registry. If a step throws, the flag stays unset and the next call runs the list
  // again.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterVmBindings();
    // One line per bound class; a class's own block lives in script/bindings/Bind<Class>.cpp.
    BindSceneObject();
    BindComponent();
    BindTransform();
    BindTime();
    BindLog();
    BindApp();
    BindEventData();
    BindUiValueTypes();
    BindUi();
    BindFlow();
    BindJsonMapper();
    BindAdapted();
    BindCollections();
    BindProtoStreams();
    BindUserheartV2();
    BindCNetwork();
    BindCSDKCallBack();
    BindAndroidFunc();
    BindUtilityEncrypt();
    BindHttpRequestLocalMgr();
    BindCOutLogManager();
    BindToggle();
    BindScrollbar();
    BindScrollRect();
    BindInputField();
    BindButtonWithParams();
    BindUGUIEventListener();
    BindEventSystem();
    BindLoopScrollView();
    BindUILoopScrollView();
    BindDropdown();
    BindUGUITools();
    BindUIGridContainer();
    BindUIImage();
    BindSprite();
    BindSpriteAtlas();
    BindTextureLoad();
    BindAsyncResult();
    BindSceneTemplate();
    BindAnimator();
    BindCAnimationCallback();
    BindCAnimator();
    BindCTextJumpCallback();
    BindTweener();
    BindTweenPosition();
    BindTweenRotation();
    BindTweenScale();
    BindFPS();
    BindUIOpenExplain();
  });
}

void InstallBindingTable(ScriptDomain& domain) {
  RegisterBindingTable();
  domain.InstallBindings();
}
