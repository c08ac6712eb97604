// The device bridge for script code: host calls (AndroidFunc), the string cipher
// (UtilityEncrypt), the device reporter's queries (HttpRequestLocalMgr) and the log switch
// (COutLogManager).
#include <optional>
#include <string>
#include <vector>

#include "device/AndroidFunc.h"
#include "device/COutLogManager.h"
#include "device/HttpRequestLocalMgr.h"
#include "device/UtilityEncrypt.h"
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"

SHELL_SCRIPT_VALUE_TYPE(AndroidFunc, "AndroidFunc");

namespace {
AndroidFunc NewAndroidFunc() { return AndroidFunc(); }
// Script arguments after the method name arrive as one list, and the host object receives them in
// that order.
void CallAndroidMethod(AndroidFunc& f, const std::string& method, const std::vector<Value>& p) {
  f.CallAndroidMethod(method, p);
}
std::string InitClientInfoSDK(AndroidFunc& f) { return f.InitClientInfoSDK(); }
std::string CallSDK(AndroidFunc& f, const std::string& name) { return f.CallSDK(name); }
// The separate name lets the binding take its address without choosing between overloads; scripts
// still call it as CallSDK, with a second string.
std::string CallSDKWith(AndroidFunc& f, const std::string& name, const std::string& p) { return f.CallSDK(name, p); }
// For host methods whose result isn't wanted: nothing comes back to the script, unlike the two
// CallSDK forms, which return a string.
void CallSDKWithoutReturn(AndroidFunc& f, const std::string& name, const std::string& p) {
  f.CallSDKWithoutReturn(name, p);
}
// Reports whether the host object reference jo is set, without making a call through it.
bool HasActivity(const AndroidFunc& f) { return f.jo != nullptr; }

// A missing key (nil) means the default key.
std::string Encrypt(const std::optional<std::string>& text, const std::optional<std::string>& key) {
  return UtilityEncrypt::AESEncrypt(text, key);
}
// Passes no key, so AESEncrypt(text) and AESEncrypt(text, nil) in script code end in the same
// call.
std::string EncryptDefault(const std::optional<std::string>& text) { return UtilityEncrypt::AESEncrypt(text, std::nullopt); }
// Text is optional too, so a nil text goes on to the cipher as a missing value and is not turned
// into an empty string here.
std::string Decrypt(const std::optional<std::string>& text, const std::optional<std::string>& key) {
  return UtilityEncrypt::AESDecrypt(text, key);
}
// The counterpart of EncryptDefault: text encrypted without a key has to be decrypted without one,
// or with the same default key given by name.
std::string DecryptDefault(const std::optional<std::string>& text) { return UtilityEncrypt::AESDecrypt(text, std::nullopt); }

// Named apart from LogInstance because both live in this namespace; each is bound as Instance on
// its own class.
HttpRequestLocalMgr* ReportInstance() { return HttpRequestLocalMgr::Instance(); }
COutLogManager* LogInstance() { return COutLogManager::Instance(); }
}  // namespace

void BindDevice() {
  ScriptBinding<AndroidFunc>()
      .Summary("calls named methods of the device host (AndroidFunc.new())")
      .Static<&NewAndroidFunc>("new")
      .Method<&CallAndroidMethod>("CallAndroidMethod")
      .Method<&InitClientInfoSDK>("InitClientInfoSDK")
      .Method<&CallSDK>("CallSDK")
      .Method<&CallSDKWith>("CallSDK")
      .Method<&CallSDKWithoutReturn>("CallSDKWithoutReturn")
      .Property<&HasActivity>("hasActivity");
  // The two cipher names are each registered twice, with and without the key argument. Everything
  // here sits on the class table, so scripts need no object.
  ScriptBinding<UtilityEncrypt>("UtilityEncrypt")
      .Summary("AES-CBC string cipher: Base64 ciphertexts, UTF-8 plaintexts; \"\" on failure")
      .StaticProperty<&UtilityEncrypt::Key>("Key")
      .Static<&Encrypt>("AESEncrypt")
      .Static<&EncryptDefault>("AESEncrypt")
      .Static<&Decrypt>("AESDecrypt")
      .Static<&DecryptDefault>("AESDecrypt")
      .Static<&UtilityEncrypt::GeneraKey>("GeneraKey");
  // RequestData is called on the object that Instance returns, while the device queries are called
  // on the class itself, as in HttpRequestLocalMgr.GetDeviceId().
  ScriptBinding<HttpRequestLocalMgr>()
      .Summary("reports start-up steps to the central server and answers device queries")
      .StaticProperty<&ReportInstance>("Instance")
      .Method<&HttpRequestLocalMgr::RequestData>("RequestData")
      .Static<&HttpRequestLocalMgr::GetSystemModel>("GetSystemModel")
      .Static<&HttpRequestLocalMgr::GetDeviceBrand>("GetDeviceBrand")
      .Static<&HttpRequestLocalMgr::GetPhoneType>("GetPhoneType")
      .Static<&HttpRequestLocalMgr::GetDeviceId>("GetDeviceId")
      .StaticProperty<&HttpRequestLocalMgr::CurDeviceID>("CurDeviceID")
      .Static<&HttpRequestLocalMgr::IsSimpDeviceLanguage>("IsSimpDeviceLanguage");
  // The switch and its url are reached through the class; only RegLogEvent needs the instance.
  ScriptBinding<COutLogManager>()
      .Summary("posts error lines to the log collector while the log switch is on")
      .StaticProperty<&LogInstance>("Instance")
      .StaticProperty<&COutLogManager::url>("url")
      .Method<&COutLogManager::RegLogEvent>("RegLogEvent");
}
