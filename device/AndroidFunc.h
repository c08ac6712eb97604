#pragma once
// Calls named methods of the device host's activity and returns their string results. The shell's
// own instance belongs to the device reporter; script code may make its own.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/host/HostBridge.h"

class AndroidFunc {
 public:
  // Takes the host's current activity; jo stays null when there is none. A failure to ask the
  // host propagates.
  AndroidFunc();

  // For its effect; never throws for the host: no activity logs "ActivityLink is null!!!", a
  // failing or missing method logs the failure's own text, both at error level.
  void CallAndroidMethod(const std::string& method, const std::vector<Value>& p);
  // Host method "initSDK".
  std::string InitClientInfoSDK();
  std::string CallSDK(const std::string& funcName);
  std::string CallSDK(const std::string& funcName, const std::string& p);
  void CallSDKWithoutReturn(const std::string& funcName, const std::string& p);
  // These four let failures through: HostCallError from the host, NullReferenceError without an
  // activity.

  // The activity, shared with the host bridge; null without one.
  std::shared_ptr<HostBridge> jo;

 private:
  HostBridge& Activity(const std::string& method) const;
};
