#include "device/HttpRequestLocalMgr.h"

#include "device/CSDKCallBack.h"
#include "device/ReportContext.h"
#include "platform/core/TypeRegistry.h"
#include "platform/host/HostBridge.h"
#include "platform/web/UrlEncoding.h"
#include "platform/web/WebRequest.h"

const TypeInfo& HttpRequestLocalMgr::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<HttpRequestLocalMgr, Component>("HttpRequestLocalMgr")
                                    .Method("RequestData", &HttpRequestLocalMgr::RequestData)
                                    .Done();
  return type;
}

void HttpRequestLocalMgr::InitData() {
  mAndroidFunc = std::make_unique<AndroidFunc>();
  CSingletonBaseInClient::InitData();
}

AndroidFunc& HttpRequestLocalMgr::Host() {
  HttpRequestLocalMgr* self = Instance();
  // A component added by hand, not through Instance, gets its caller on first use.
  if (!self->mAndroidFunc) self->mAndroidFunc = std::make_unique<AndroidFunc>();
  return *self->mAndroidFunc;
}

std::string HttpRequestLocalMgr::GetSystemModel() { return Host().CallSDK("getSystemModel"); }
std::string HttpRequestLocalMgr::GetDeviceBrand() { return Host().CallSDK("getDeviceBrand"); }
std::string HttpRequestLocalMgr::GetPhoneType() { return Host().CallSDK("getPhoneType"); }
std::string HttpRequestLocalMgr::GetDeviceId() { return Host().CallSDK("getDeviceId"); }

std::string HttpRequestLocalMgr::CurDeviceID() {
  HttpRequestLocalMgr* self = Instance();
  // After this line the optional holds a value, even if an empty one, so the dereference below is
  // valid.
  if (!self->curDeviceID || self->curDeviceID->empty()) self->curDeviceID = GetDeviceId();
  return *self->curDeviceID;
}

bool HttpRequestLocalMgr::IsSimpDeviceLanguage() { return Host().CallSDK("isSimpDeviceLanguage") == "1"; }

void HttpRequestLocalMgr::RequestData(std::int32_t type) { StartRoutine(RequestSubmitData(type)); }

std::string HttpRequestLocalMgr::BuildReportAddress(std::int32_t type) {
  const ClientParams* params = ReportContext::Params();
  if (params == nullptr) throw NullReferenceError("the device report needs the client configuration");
  std::vector<std::pair<std::string, std::string>> query{
      {"action", "MobileData"},
      {"platform", std::to_string(params->Platform)},
      {"type", std::to_string(type)},
      {"uname", CSDKCallBack::UserName},
      {"phoneId", CSDKCallBack::UserName},
      {"version", params->AppVersion.value_or("")},
      {"mobile", CurDeviceID()},
  };
  const std::string model = GetSystemModel();
  const std::string brand = GetDeviceBrand();
  if (!model.empty() && !brand.empty()) query.emplace_back("model", brand + "-" + model);
  return BuildQuery(params->CenterServerURL.value_or(""), query);
}

// The answer, its status and any error are not looked at: the report never retries or logs.
Routine HttpRequestLocalMgr::RequestSubmitData(std::int32_t type) {
  const std::string address = BuildReportAddress(type);
  WebRequest::Options options;
  options.maxBytes = WebRequest::SMALL_RESPONSE_BYTES;
  WebRequest request = WebRequest::Get(address, options);
  co_await request;
  request.Release();
}
