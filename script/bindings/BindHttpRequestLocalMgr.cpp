// The device reporter and its device queries for script code.
#include "device/HttpRequestLocalMgr.h"
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"

namespace {
// Looks the singleton up on each call instead of keeping a pointer from binding time.
HttpRequestLocalMgr* Instance() { return HttpRequestLocalMgr::Instance(); }
}  // namespace

void BindHttpRequestLocalMgr() {
  // RequestData is the one member that needs the instance, reached through
  // HttpRequestLocalMgr.Instance. The device queries are static and can be called without it, and
  // CurDeviceID is a static property with no setter.
  ScriptBinding<HttpRequestLocalMgr>()
      .Summary("reports start-up steps to the central server and answers device queries")
      .StaticProperty<&Instance>("Instance")
      .Method<&HttpRequestLocalMgr::RequestData>("RequestData")
      .Static<&HttpRequestLocalMgr::GetSystemModel>("GetSystemModel")
      .Static<&HttpRequestLocalMgr::GetDeviceBrand>("GetDeviceBrand")
      .Static<&HttpRequestLocalMgr::GetPhoneType>("GetPhoneType")
      .Static<&HttpRequestLocalMgr::GetDeviceId>("GetDeviceId")
      .StaticProperty<&HttpRequestLocalMgr::CurDeviceID>("CurDeviceID")
      .Static<&HttpRequestLocalMgr::IsSimpDeviceLanguage>("IsSimpDeviceLanguage");
}
