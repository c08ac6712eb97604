#include "flow/CVersionMgr.h"

#include "device/COutLogManager.h"
#include "device/ReportContext.h"
#include "flow/CHotFixMgr.h"
#include "flow/ClientConfigReader.h"
#include "flow/Encryption.h"
#include "flow/VersionListReader.h"
#include "flow/VersionListSignature.h"
#include "platform/core/Errors.h"
#include "platform/core/JsonValue.h"
#include "platform/core/Log.h"
#include "flow/FlowSettings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/web/WebRequest.h"

const TypeInfo& CVersionMgr::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<CVersionMgr, Component>("CVersionMgr")
                                    .Field("mCheckUpdateState", &CVersionMgr::mCheckUpdateState)
                                    .Field("appDownLoadAddress", &CVersionMgr::appDownLoadAddress)
                                    .Method("StartLoadVersion", &CVersionMgr::StartLoadVersion)
                                    .Method("GetServerList", &CVersionMgr::GetServerList)
                                    .Done();
  return type;
}

namespace {
// The reporters read the manager at the moment they report, and the read makes it when it does not
// exist yet (or script code destroyed it), as every other read does: the flow's start-up order
// depends on it (the log switch is read before the resource manager is made).
class VersionMgrReports final : public ReportContext::Source {
 public:
  bool OpenLog() const override { return CVersionMgr::Instance()->OpenLog(); }
  const ClientParams* Params() const override { return CVersionMgr::Instance()->ClientParams(); }
  const std::optional<std::string>& AppName() const override { return CVersionMgr::Instance()->AppName(); }
};
constinit const VersionMgrReports reports;
// Handed in when the program starts, in every program that has the version manager at all (this
// file is linked wherever CVersionMgr is named). ReportContext's pointer is constant-initialized,
// so no order of static initialization can undo this.
[[maybe_unused]] const bool reportsHandedIn = (ReportContext::SetSource(&reports), true);
}  // namespace

void CVersionMgr::InitData() {
  CSingletonBaseInClient<CVersionMgr>::InitData();
  mCheckUpdateState = UpdateDataState::None;
  startFailure_.clear();
}

void CVersionMgr::FailStart(const std::string& why) {
  Log::Error(why);
  if (startFailure_.empty()) startFailure_ = why;
}

std::string CVersionMgr::MissingEntryReason() const {
  const ::ClientParams* params = clientParams_.get();
  std::string text = "the version list";
  if (params != nullptr && params->ConfigList) text += " " + *params->ConfigList;
  text += " has no entry for the installed version";
  text += params != nullptr && params->AppVersion ? " '" + *params->AppVersion + "'" : std::string(" (the client configuration names none)");
  // A few are enough to see a typo; a list may hold thousands.
  constexpr std::size_t kShown = 8;
  const std::size_t count = allVersionInfoDic ? allVersionInfoDic->size() : 0;
  if (count == 0) return text + "; it lists no versions";
  text += "; it lists";
  std::size_t shown = 0;
  for (const auto& [version, entry] : *allVersionInfoDic) {
    if (shown == kShown) break;
    text += (shown++ == 0 ? " '" : ", '") + version + "'";
  }
  if (count > kShown) text += " and " + std::to_string(count - kShown) + " more";
  return text;
}

// Starts both loads without waiting for either. The picture has no effect on mCheckUpdateState, so
// a missing one does not hold up the update flow.
void CVersionMgr::StartLoadConfigAddress(const std::string& _configFile) {
  StartRoutine(LoadConfigAddress(_configFile));
  StartRoutine(LoadTitleImage());
}

Routine CVersionMgr::LoadTitleImage() {
  WebRequest request = WebRequest::Get(FlowSettings().Get("package") + "/WenZiFan.png");
  co_await request;
  if (request.Error().empty()) {
    try {
      titleTex = std::shared_ptr<Texture>(Texture::DecodePng(request.Text()));
      // Copies: a callback may replace the field it is called through.
      if (loadingPanelCallback) {
        const StringCallback callback = loadingPanelCallback;
        callback("");
      }
      if (loginPanelCallback) {
        const StringCallback callback = loginPanelCallback;
        callback("");
      }
    } catch (const FormatError& e) {
      Log::Error("the title picture " + request.Url() + " cannot be decoded: " + e.what());
    }
  } else {
    Log::Error(request.Error());
  }
  request.Release();
}

Routine CVersionMgr::LoadConfigAddress(std::string _configFile) {
  WebRequest request = WebRequest::Get(_configFile);
  co_await request;
  if (request.Error().empty()) {
    try {
      const JsonValue document = JsonValue::Parse(Encryption::DeEncrypConfig(request.Text()));
      if (!document.IsDictionary()) throw FormatError("the document is not a JSON object");
      if (!clientParams_) clientParams_ = std::make_unique<::ClientParams>();
      ClientConfigReader::Apply(document, *clientParams_);
      mCheckUpdateState = UpdateDataState::StartLoadConfig;
    } catch (const FormatError& e) {
      FailStart("the client configuration " + _configFile + " cannot be read: " + e.what());
    }
  } else {
    FailStart(request.Error());
  }
  request.Release();
}

// Also the action behind the retry button, so each attempt sets the state back to LoadConfiging
// and rereads ConfigList.
void CVersionMgr::StartLoadVersion() {
  mCheckUpdateState = UpdateDataState::LoadConfiging;
  if (CHotFixMgr* driver = CHotFixMgr::Instance.get()) driver->ShowLoadingInfo("加载中...", 0);
  const ::ClientParams* params = clientParams_.get();
  StartRoutine(LoadVersion(params && params->ConfigList ? *params->ConfigList : std::string()));
}

void CVersionMgr::ReportVersionListFailure() {
  // The driver may be gone, in which case there is no prompt and the caller's log entry is the
  // only trace.
  if (CHotFixMgr* driver = CHotFixMgr::Instance.get()) {
    driver->ShowLoadingInfo("请求配置信息错误!", 0);
    driver->ShowTips("请求配置信息错误!请检查网络或设备是否正常,再尝试...", "重新连接",
                     UIAction::Bind(this, &CVersionMgr::StartLoadVersion), false);
  }
}

Routine CVersionMgr::LoadVersion(std::string _configUrl) {
  // The list changes under one address: caches on the way must not answer with an old one.
  WebRequest::Options options;
  options.noCache = true;
  WebRequest request = WebRequest::Get(_configUrl, options);
  co_await request;
  if (request.IsDone() && request.Error().empty()) {
    try {
      const Result<std::string> text = Authenticated(Encryption::DeEncrypConfig(request.Text()));
      if (!text) throw FormatError(text.error());
      InitVersionInfo(text.value());
    } catch (const FormatError& e) {
      // A list that cannot be used gets the same retry prompt as one that did not arrive.
      ReportVersionListFailure();
      Log::Error("the version list " + _configUrl + " cannot be read: " + e.what());
    }
  } else {
    ReportVersionListFailure();
    Log::Error("请求配置信息错误!");
    Log::Error(request.Error());
  }
  request.Release();
}

Result<std::string> CVersionMgr::Authenticated(std::string text) {
  const std::string keyFile = FlowSettings().Get("version-list-key");
  if (keyFile.empty()) return text;
  // Read at each list: a key that cannot be read refuses the list rather than trusting it.
  const Result<SigningKeys> keys = SigningKeys::ReadFile(keyFile, "the version-list key (--version-list-key)");
  if (!keys) return Failure{keys.error()};
  return VersionListSignature::Verify(text, keys.value());
}

void CVersionMgr::InitVersionInfo(const std::string& text) {
  // Read in full first: a bad list throws here and leaves every field as it was.
  const VersionListDocument document = VersionListReader::Read(text);
  // Stands before the first change to a field, so this failure too leaves the previous list in
  // place.
  if (!clientParams_) throw NullReferenceError("the version list arrived before the client configuration");
  // Clearing drops only the map's references; curVersionInfo holds its own and keeps the old entry
  // alive.
  if (allVersionInfoDic) {
    allVersionInfoDic->clear();
  } else {
    allVersionInfoDic = std::make_unique<std::map<std::string, std::shared_ptr<CSVersionInfo>>>();
  }
  // A list that leaves them out keeps the names an earlier list gave.
  if (document.AppName) appName_ = document.AppName;
  if (document.AppID) appID_ = document.AppID;
  openLog_ = document.OpenLog;
  document.ApplyCenterServerURL(*clientParams_);
  for (const CSVersionInfo& entry : document.Entries) {
    auto shared = std::make_shared<CSVersionInfo>(entry);
    (*allVersionInfoDic)[*entry.AppVersion()] = shared;
    // When two entries carry the same version, the later one wins both in the map and here. With
    // "1.0" installed, only entries whose version is exactly "1.0" match. An empty or absent
    // server list in the match leaves the configured one standing.
    if (clientParams_->AppVersion == entry.AppVersion()) {
      curVersionInfo = shared;
      if (entry.ServerList() && !entry.ServerList()->empty()) clientParams_->ServerList = entry.ServerList();
    }
  }
  // Set last, so whoever polls the state and sees LoadConfiged finds the map, the current entry
  // and the parameters already filled.
  mCheckUpdateState = UpdateDataState::LoadConfiged;
  COutLogManager::Instance()->RegLogEvent();
}

// Tests for difference, not order: "1.0" against "1.2" gives true, and so does "1.2" against
// "1.0". Without a matching entry the answer is false.
bool CVersionMgr::NeedDownLoadNewApp() const {
  return curVersionInfo && curVersionInfo->AppVersion() != curVersionInfo->NewAppVersion();
}

void CVersionMgr::LoadAppAddress() { StartRoutine(RequestGetAppAddress()); }

Routine CVersionMgr::RequestGetAppAddress() {
  if (!clientParams_) throw NullReferenceError("the installer address needs the client configuration");
  const ::ClientParams& params = *clientParams_;
  const std::string address = params.CenterServerURL.value_or("") + "?action=platformbox&pid=" +
                              std::to_string(params.Platform);
  WebRequest::Options options;
  options.maxBytes = WebRequest::SMALL_RESPONSE_BYTES;
  WebRequest request = WebRequest::Get(address, options);
  co_await request;
  if (request.Error().empty()) {
    appDownLoadAddress = request.Text();
  } else {
    Log::Info(request.Error());
  }
  if (CHotFixMgr* driver = CHotFixMgr::Instance.get()) driver->OnLoadAppAddressCallback();
  request.Release();
}

// The client parameters come first, since InitVersionInfo copies a matching entry's non-empty list
// into them. The entry itself is asked only when they hold nothing.
std::optional<std::string> CVersionMgr::GetServerList() const {
  if (clientParams_ && clientParams_->ServerList && !clientParams_->ServerList->empty()) {
    return clientParams_->ServerList;
  }
  if (curVersionInfo) return curVersionInfo->ServerList();
  return std::string();
}
