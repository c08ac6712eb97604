/*
 * Forwards calls by name to the host activity taken at construction. Calls that return text, and
 * CallSDKWithoutReturn, go through Activity(), which throws when jo is null; CallAndroidMethod
 * tests jo itself and turns failures into error log lines.
 */
#include "device/AndroidFunc.h"

#include "platform/core/Errors.h"
#include "platform/core/Log.h"

AndroidFunc::AndroidFunc() : jo(HostBridge::Activity()) {}

HostBridge& AndroidFunc::Activity(const std::string& method) const {
  // Tested on every call, since jo is public and can be null from construction on.
  if (!jo) throw NullReferenceError("no host activity to call '" + method + "' on");
  return *jo;
}

void AndroidFunc::CallAndroidMethod(const std::string& method, const std::vector<Value>& p) {
  if (!jo) {
    Log::Error("ActivityLink is null!!!");
    return;
  }
  try {
    jo->CallWithoutResult(method, p);
  } catch (const std::exception& e) {
    Log::Error(e.what());
  }
}

std::string AndroidFunc::InitClientInfoSDK() { return Activity("initSDK").Call("initSDK", {}); }

std::string AndroidFunc::CallSDK(const std::string& funcName) { return Activity(funcName).Call(funcName, {}); }

std::string AndroidFunc::CallSDK(const std::string& funcName, const std::string& p) {
  return Activity(funcName).Call(funcName, {Value(p)});
}

void AndroidFunc::CallSDKWithoutReturn(const std::string& funcName, const std::string& p) {
  Activity(funcName).CallWithoutResult(funcName, {Value(p)});
}
