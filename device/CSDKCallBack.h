#pragma once
// The component the device host calls back with SDK events (login, logout, payment, rewarded
// adverts, the game being suspended). Each entry point takes one string from the host and hands
// it, unchanged, to the callback that script code installed; an event whose callback is not
// installed is dropped. The static fields hold the account that script code fills after login
// and the reporters read. Everything here belongs to the frame thread.
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Delegate.h"
#include "platform/core/Handle.h"

class CSDKCallBack : public Component {
  SHELL_OBJECT_TYPE(CSDKCallBack)

 public:
  using Callback = Delegate<void(const std::string&)>;
  // Told about every relayed event, whether a callback took it or not (desktop tooling shows it).
  // (entry point, callback field, whether it is installed, the text as it arrived)
  using RelayObserverList = DelegateList<void(const std::string&, const std::string&, bool, const std::string&)>;

  // The scene object's name: the host addresses its messages to the object of this name.
  static constexpr const char* OBJECT_NAME = "SDKCallBack";
  // The entry points, as the host names them.
  static constexpr const char* ENTRY_POINTS[] = {"SDKLoginSuccess", "ServerVerificationSuccess", "SDKLogout",
                                                 "SDKPaySuccess",   "SuspendGame",               "GetADVReward"};
  static bool IsEntryPoint(const std::string& name);

  // Account and server fields, filled by script code after login and kept for the whole process.
  static inline std::string UserName;
  static inline std::string Token;
  static inline std::string LoginName;
  static inline std::string Sign;
  static inline std::string Time;
  static inline std::int32_t MainServerID = 0;
  static inline std::string Domain;
  static inline std::string ServerName;
  static inline std::string SystemModel;

  // The live component, or nullptr before the game scene made it (or after it was destroyed).
  static CSDKCallBack* Instance() { return instance.get(); }
  // The game scene's call: makes the object named OBJECT_NAME with this component, once; while
  // one lives (it survives scene changes) it is returned instead of a second one.
  static CSDKCallBack* CreateInScene();

  static RelayObserverList& RelayObservers();

  // Installed and replaced by script code; an empty one drops its events.
  Callback AdvPlayCompleteCallBack;
  Callback SDKLoginCallback;
  Callback ServerVerificationCallback;
  Callback SDKPayCallback;
  Callback SDKLoginoutCallback;
  Callback ADRewardCallback;
  Callback SuspendGameCallback;

  // Entry points (host messages); script code may call GetADVReward itself.
  void SDKLoginSuccess(const std::string& param);
  void ServerVerificationSuccess(const std::string& param);
  void SDKLogout(const std::string& p);
  void SDKPaySuccess(const std::string& p);
  void SuspendGame(const std::string& sus);
  // ADRewardCallback first, then AdvPlayCompleteCallBack, each when installed.
  void GetADVReward(const std::string& d);

 protected:
  void Created() override;
  void Destroying() override;

 private:
  // Invokes a copy: a callback may replace or clear its own field while it runs.
  void Relay(const char* entry, const char* field, const Callback& callback, const std::string& text);

  static inline Handle<CSDKCallBack> instance;
};
