// The device host's named methods for script code (AndroidFunc.new()).
#include <string>
#include <vector>

#include "device/AndroidFunc.h"
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"

// Makes the device host's methods callable from script code through a small value object. Script
// code gets a handle from AndroidFunc.new() and calls methods on it by name; each wrapper passes
// its arguments on to the handle unchanged. The hasActivity property tells whether there is an
// activity to call.
SHELL_SCRIPT_VALUE_TYPE(AndroidFunc, "AndroidFunc");

namespace {
AndroidFunc NewAndroidFunc() { return AndroidFunc(); }
// The arguments travel as a list of boxed values, so one binding serves host methods with
// different parameters.
void CallAndroidMethod(AndroidFunc& f, const std::string& method, const std::vector<Value>& p) {
  f.CallAndroidMethod(method, p);
}
std::string InitClientInfoSDK(AndroidFunc& f) { return f.InitClientInfoSDK(); }
// The one-text and two-text forms of CallSDK get wrappers with names of their own, because the
// address of an overloaded method is ambiguous as a template argument. Both are registered as
// "CallSDK", so CallSDK("a") and CallSDK("a", "b") differ in their arguments alone.
std::string CallSDK(AndroidFunc& f, const std::string& name) { return f.CallSDK(name); }
std::string CallSDKWith(AndroidFunc& f, const std::string& name, const std::string& p) { return f.CallSDK(name, p); }
void CallSDKWithoutReturn(AndroidFunc& f, const std::string& name, const std::string& p) {
  f.CallSDKWithoutReturn(name, p);
}
bool HasActivity(const AndroidFunc& f) { return f.jo != nullptr; }
}  // namespace

void BindAndroidFunc() {
  ScriptBinding<AndroidFunc>()
      .Summary("calls named methods of the device host (AndroidFunc.new())")
      .Static<&NewAndroidFunc>("new")
      .Doc("a handle on the device host's methods")
      .Method<&CallAndroidMethod>("CallAndroidMethod")
      .Doc("calls the host method `method` with the arguments `p`; failures are logged, never thrown", {"method", "p"})
      .Method<&InitClientInfoSDK>("InitClientInfoSDK")
      .Doc("calls the host method initSDK and returns its text")
      .Method<&CallSDK>("CallSDK")
      .Doc("calls the host method `funcName` and returns its text", {"funcName"})
      .Method<&CallSDKWith>("CallSDK")
      .Doc("calls the host method `funcName` with the text `p` and returns its text", {"funcName", "p"})
      .Method<&CallSDKWithoutReturn>("CallSDKWithoutReturn")
      .Doc("calls the host method `funcName` with the text `p` for its effect", {"funcName", "p"})
      .Property<&HasActivity>("hasActivity")
      .Doc("whether the device host's activity is there to call");
}
