/*
 * Relays SDK events from the host to callbacks held in fields. Each entry point passes its own
 * name, its field's name and the text to Relay, which tells the observers and then calls the
 * callback if one is installed. CreateInScene and Created keep one live component reachable
 * through instance, and it survives scene changes.
 */
#include "device/CSDKCallBack.h"

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& CSDKCallBack::StaticType() {
  // ENTRY_POINTS in the header lists the same six names by hand, so a new entry point has to be
  // added in both places.
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<CSDKCallBack, Component>("CSDKCallBack")
                                    .Method("SDKLoginSuccess", &CSDKCallBack::SDKLoginSuccess)
                                    .Method("ServerVerificationSuccess", &CSDKCallBack::ServerVerificationSuccess)
                                    .Method("SDKLogout", &CSDKCallBack::SDKLogout)
                                    .Method("SDKPaySuccess", &CSDKCallBack::SDKPaySuccess)
                                    .Method("SuspendGame", &CSDKCallBack::SuspendGame)
                                    .Method("GetADVReward", &CSDKCallBack::GetADVReward)
                                    .Done();
  return type;
}

bool CSDKCallBack::IsEntryPoint(const std::string& name) {
  for (const char* entry : ENTRY_POINTS) {
    if (name == entry) return true;
  }
  return false;
}

CSDKCallBack* CSDKCallBack::CreateInScene() {
  if (CSDKCallBack* live = Instance()) return live;
  SceneObject* object = SceneObject::Create(OBJECT_NAME);
  return object->AddComponent<CSDKCallBack>();
}

CSDKCallBack::RelayObserverList& CSDKCallBack::RelayObservers() {
  // Belongs to the class and not to a component, so observers can register before one exists and
  // stay registered after it is destroyed.
  static RelayObserverList observers;
  return observers;
}

void CSDKCallBack::Created() {
  sceneObject().MarkSurviveSceneChange();
  instance = Handle<CSDKCallBack>(this);
}

void CSDKCallBack::Destroying() {
  // A newer live instance keeps its place.
  if (instance.IsMissing()) instance.Reset();
}

void CSDKCallBack::Relay(const char* entry, const char* field, const Callback& callback, const std::string& text) {
  // Copied before the observers run, so the installed flag they receive matches what is called
  // below, even if one of them changes the field.
  const Callback call = callback;
  // The observers learn first: a callback that throws must not hide the event from them.
  RelayObservers().Invoke(entry, field, static_cast<bool>(call), text);
  if (call) call(text);
}

void CSDKCallBack::SDKLoginSuccess(const std::string& param) {
  Relay("SDKLoginSuccess", "SDKLoginCallback", SDKLoginCallback, param);
}
void CSDKCallBack::ServerVerificationSuccess(const std::string& param) {
  Relay("ServerVerificationSuccess", "ServerVerificationCallback", ServerVerificationCallback, param);
}
void CSDKCallBack::SDKLogout(const std::string& p) { Relay("SDKLogout", "SDKLoginoutCallback", SDKLoginoutCallback, p); }
void CSDKCallBack::SDKPaySuccess(const std::string& p) { Relay("SDKPaySuccess", "SDKPayCallback", SDKPayCallback, p); }
void CSDKCallBack::SuspendGame(const std::string& sus) {
  Relay("SuspendGame", "SuspendGameCallback", SuspendGameCallback, sus);
}
void CSDKCallBack::GetADVReward(const std::string& d) {
  // Observers get two notices for one host message, one per field. The second field is read after
  // the first callback returns, so a change made there already applies to this event.
  Relay("GetADVReward", "ADRewardCallback", ADRewardCallback, d);
  Relay("GetADVReward", "AdvPlayCompleteCallBack", AdvPlayCompleteCallBack, d);
}
