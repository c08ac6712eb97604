// The device host's named methods for script code (AndroidFunc.new()).
#include <string>
#include <vector>

#include "device/AndroidFunc.h"
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"

SHELL_SCRIPT_VALUE_TYPE(AndroidFunc, "AndroidFunc");

namespace {
AndroidFunc NewAndroidFunc() { return AndroidFunc(); }
// Takes the arguments after the method name as one list of Values, which goes to the host object
// in the same order.
void CallAndroidMethod(AndroidFunc& f, const std::string& method, const std::vector<Value>& p) {
  f.CallAndroidMethod(method, p);
}
std::string InitClientInfoSDK(AndroidFunc& f) { return f.InitClientInfoSDK(); }
std::string CallSDK(AndroidFunc& f, const std::string& name) { return f.CallSDK(name); }
// Carries its own name because &CallSDK could not pick one overload as a template argument; the
// binding registers both under the script name CallSDK, one taking a name and the other a name and
// a parameter.
std::string CallSDKWith(AndroidFunc& f, const std::string& name, const std::string& p) { return f.CallSDK(name, p); }
void CallSDKWithoutReturn(AndroidFunc& f, const std::string& name, const std::string& p) {
  f.CallSDKWithoutReturn(name, p);
}
// Tests only that jo is non-null; no host method is called.
bool HasActivity(const AndroidFunc& f) { return f.jo != nullptr; }
}  // namespace

void BindAndroidFunc() {
  ScriptBinding<AndroidFunc>()
      .Summary("calls named methods of the device host (AndroidFunc.new())")
      .Static<&NewAndroidFunc>("new")
      .Method<&CallAndroidMethod>("CallAndroidMethod")
      .Method<&InitClientInfoSDK>("InitClientInfoSDK")
      .Method<&CallSDK>("CallSDK")
      .Method<&CallSDKWith>("CallSDK")
      .Method<&CallSDKWithoutReturn>("CallSDKWithoutReturn")
      .Property<&HasActivity>("hasActivity");
}
