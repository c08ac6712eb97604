#include "device/COutLogManager.h"

#include "device/CSDKCallBack.h"
#include "device/DeviceSettings.h"
#include "device/ReportContext.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/host/SystemInfo.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebService.h"

const TypeInfo& COutLogManager::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<COutLogManager, Component>("COutLogManager")
                                    .Method("RegLogEvent", &COutLogManager::RegLogEvent)
                                    .Done();
  return type;
}

namespace {
// The first `limit` UTF-16 units of a UTF-8 text. A character outside the basic plane that would be
// split by the cut is left out whole: its first half alone cannot be written as UTF-8.
std::string CutToUnits(const std::string& text, std::size_t limit) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // The lead byte gives the sequence length, and only a four-byte sequence takes two UTF-16
    // units. With a limit of 1000 and 999 units counted, such a character gives 1001, so the cut
    // falls before it.
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::size_t width = length == 4 ? 2 : 1;
    if (units + width > limit) break;
    units += width;
    i += length;
  }
  // A text that ends inside a multi-byte sequence can leave i past its end; the whole text is
  // returned then.
  return text.substr(0, std::min(i, text.size()));
}
}  // namespace

static_assert(COutLogManager::MAX_POSTS_IN_FLIGHT <= WebService::MAX_CONNECTIONS,
              "posts beyond the pump's connections would only wait inside the transfer library");

namespace {
bool IsWebAddress(const std::string& address) {
  std::string scheme = address.substr(0, address.find("://"));
  for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return address.find("://") != std::string::npos && (scheme == "http" || scheme == "https");
}
}  // namespace

std::string COutLogManager::url() {
  const std::string& address = DeviceSettings().Get("log-collector");
  return IsWebAddress(address) ? address : std::string();
}

void COutLogManager::RegLogEvent() {
  // A warning, so that it is never posted itself.
  if (const std::string& address = DeviceSettings().Get("log-collector"); !address.empty() && !IsWebAddress(address)) {
    Log::Warning("the log-collector setting is not an http or https address; error lines are not posted");
  }
  const Log::Handler h = handler();
  while (Log::Hook().Remove(h)) {
  }
  if (ReportContext::OpenLog()) Log::Hook().Add(h);
}

void COutLogManager::HandleLog(const std::string& condition, const std::string& stackTrace, LogType type) {
  if (type != LogType::Error && type != LogType::Assert && type != LogType::Exception) return;
  if (!ReportContext::OpenLog()) return;
  if (url().empty()) return;
  // Built now, so the form shows the account and client as they were when the line was logged.
  waiting_.push_back(BuildForm(condition, stackTrace));
  if (waiting_.size() > MAX_WAITING_POSTS) {
    waiting_.pop_front();
    ++dropped_;
    if (!reportPending_) StartRoutine(ReportDropped());
  }
  if (postsInFlight_ < MAX_POSTS_IN_FLIGHT) StartRoutine(PostWaiting());
}

std::vector<std::pair<std::string, std::string>> COutLogManager::BuildForm(const std::string& logString,
                                                                         const std::string& statckTrace) const {
  std::vector<std::pair<std::string, std::string>> form;
  form.emplace_back("roleName", CSDKCallBack::UserName);
  if (const ClientParams* params = ReportContext::Params()) {
    form.emplace_back("pformid", std::to_string(params->Platform));
    form.emplace_back("channelID", std::to_string(params->Channel));
    form.emplace_back("Version", params->AppVersion.value_or(""));
  }
  if (const std::optional<std::string>& appName = ReportContext::AppName(); appName && !appName->empty()) {
    form.emplace_back("ApkName", *appName);
  }
  form.emplace_back("ServerName", CSDKCallBack::ServerName);
  form.emplace_back("graphicsDeviceName", SystemInfo::GraphicsDeviceName());
  form.emplace_back("deviceName", CSDKCallBack::SystemModel);
  form.emplace_back("systemMemorySize", std::to_string(SystemInfo::SystemMemorySizeMB()));
  form.emplace_back("logString", logString);
  form.emplace_back("stackTrace", CutToUnits(statckTrace, 1000));
  return form;
}

// The answer and any error are ignored: forwarding never reports its own failures.
Routine COutLogManager::PostWaiting() {
  const HeldSlot held(postsInFlight_);
  while (!waiting_.empty()) {
    const std::string collector = url();
    const Form form = std::move(waiting_.front());
    waiting_.pop_front();
    if (collector.empty()) continue;
    WebRequest::Options options;
    options.maxBytes = WebRequest::SMALL_RESPONSE_BYTES;
    WebRequest request = WebRequest::PostForm(collector, form, options);
    co_await request;
    request.Release();
  }
}

// A burst within one frame is one line; a collector that stays behind gets one line every
// DROP_REPORT_SECONDS with the count since the last one. A warning, so it is never posted itself.
Routine COutLogManager::ReportDropped() {
  reportPending_ = true;
  struct Done {
    bool& pending;
    ~Done() { pending = false; }
  } done{reportPending_};
  co_await EndOfFrame{};
  const double wait = lastReport_ + DROP_REPORT_SECONDS - Time::RealTime();
  if (wait > 0) co_await WaitRealtime{static_cast<float>(wait)};
  lastReport_ = Time::RealTime();
  Log::Warning("log forwarding: " + std::to_string(dropped_) + " error line" + (dropped_ == 1 ? "" : "s") +
               " dropped unposted, the oldest first: the log collector is not keeping up (at most " +
               std::to_string(MAX_WAITING_POSTS) + " wait)");
  dropped_ = 0;
}

void COutLogManager::Destroying() {
  // Unhooked before the routines stop, so that a line logged meanwhile cannot start a new one.
  const Log::Handler h = handler();
  while (Log::Hook().Remove(h)) {
  }
  StopAllRoutines();
}
