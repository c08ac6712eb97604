// The device reporter and its device queries for script code.
#include "device/HttpRequestLocalMgr.h"
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"

namespace {
// Looks the singleton up on each call instead of keeping a pointer from binding time.
HttpRequestLocalMgr* Instance() { return HttpRequestLocalMgr::Instance(); }
}  // namespace

void BindHttpRequestLocalMgr() {
  ScriptBinding<HttpRequestLocalMgr>()
      .Summary("reports start-up steps to the central server and answers device queries")
      .StaticProperty<&Instance>("Instance")
      .Doc("the device reporter (made on first use)")
      .Method<&HttpRequestLocalMgr::RequestData>("RequestData")
      .Doc("starts one fire-and-forget report that the device reached the start-up step `type`", {"type"})
      .Static<&HttpRequestLocalMgr::GetSystemModel>("GetSystemModel")
      .Doc("the device model, as the host reports it")
      .Static<&HttpRequestLocalMgr::GetDeviceBrand>("GetDeviceBrand")
      .Doc("the device brand, as the host reports it")
      .Static<&HttpRequestLocalMgr::GetPhoneType>("GetPhoneType")
      .Doc("the phone type, as the host reports it")
      .Static<&HttpRequestLocalMgr::GetDeviceId>("GetDeviceId")
      .Doc("the device id, asked of the host on every call")
      .StaticProperty<&HttpRequestLocalMgr::CurDeviceID>("CurDeviceID")
      .Doc("the device id, kept after the first non-empty answer")
      .Static<&HttpRequestLocalMgr::IsSimpDeviceLanguage>("IsSimpDeviceLanguage")
      .Doc("whether the host answers \"1\" when asked if the device language is the simplified one");
}
