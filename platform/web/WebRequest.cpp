#include "platform/web/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/web/UrlEncoding.h"
#include "platform/web/WebService.h"

namespace {
// The accessors return references, so an empty handle needs strings that outlive the call.
const std::string NO_REQUEST = "no request";
const std::string NOTHING;
}  // namespace

void WebRequest::EasyCleanup::operator()(void* easy) const { curl_easy_cleanup(easy); }

void WebRequest::HeaderListCleanup::operator()(void* list) const { curl_slist_free_all(static_cast<curl_slist*>(list)); }

WebRequest::State::~State() {
  // Callbacks waiting would hold the state, so none are; an unfinished transfer is taken out of
  // the pump before `easy` is cleaned up.
  if (phase == Phase::Transfer) {
    // The destructor body runs before the members are destroyed, so easy is still valid while the
    // service removes it. If the lock fails, the service is gone and there is nothing to
    // unregister from.
    if (const std::shared_ptr<WebService*> owner = service.lock()) (*owner)->RemoveTransfer(*this);
  }
}

WebRequest WebRequest::Start(std::shared_ptr<State> state) {
  WebService& service = Engine::Current().Service<WebService>();
  service.Start(state);
  return WebRequest(std::move(state));
}

WebRequest WebRequest::Get(const std::string& url) { return Get(url, Options{}); }

WebRequest WebRequest::Get(const std::string& url, const Options& options) {
  auto state = std::make_shared<State>();
  state->url = url;
  state->options = options;
  return Start(std::move(state));
}

WebRequest WebRequest::PostForm(const std::string& url,
                                const std::vector<std::pair<std::string, std::string>>& fields) {
  return PostForm(url, fields, Options{});
}

WebRequest WebRequest::PostForm(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
                                const Options& options) {
  auto state = std::make_shared<State>();
  state->url = url;
  state->isPost = true;
  state->postBody = EncodeForm(fields);
  state->options = options;
  return Start(std::move(state));
}

bool WebRequest::IsDone() const { return !state_ || state_->phase == State::Phase::Done; }

const std::string& WebRequest::Error() const { return state_ ? state_->error : NO_REQUEST; }

long WebRequest::ResponseCode() const { return state_ ? state_->responseCode : 0; }

const std::string& WebRequest::Text() const { return state_ ? state_->text : NOTHING; }

const std::string& WebRequest::Url() const { return state_ ? state_->url : NOTHING; }

bool WebRequest::NotModified() const {
  // Only an answer to a question asked: a 304 to a plain request is no copy's confirmation.
  if (!IsDone() || !state_ || !state_->error.empty() || state_->responseCode != 304) return false;
  return !state_->options.ifNoneMatch.empty() || !state_->options.ifModifiedSince.empty();
}

bool WebRequest::IsSendableValidator(std::string_view value) {
  if (value.empty() || value.size() > MAX_VALIDATOR) return false;
  return std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

bool WebRequest::ValidatorsSettled() const { return !state_ || ValidatorsSettled(state_->lastModified, state_->date); }

bool WebRequest::ValidatorsSettled(const std::string& lastModified, const std::string& date) {
  if (lastModified.empty()) return true;
  const time_t modified = curl_getdate(lastModified.c_str(), nullptr);
  const time_t served = curl_getdate(date.c_str(), nullptr);
  return modified != -1 && served != -1 && served - modified >= 1;
}

const std::string& WebRequest::ETag() const { return state_ ? state_->etag : NOTHING; }

const std::string& WebRequest::LastModified() const { return state_ ? state_->lastModified : NOTHING; }

float WebRequest::Progress() const {
  if (!state_) return 0;
  // Success counts as complete even when no size was announced, which the next check would report
  // as 0.
  if (state_->phase == State::Phase::Done && state_->error.empty()) return 1;
  if (state_->expected == 0) return 0;
  // 50 of 200 bytes gives 0.25; the cap holds the share at 1 if more arrives than was announced.
  return std::min(1.0f, static_cast<float>(static_cast<double>(state_->downloaded) /
                                           static_cast<double>(state_->expected)));
}

std::uint64_t WebRequest::DownloadedBytes() const { return state_ ? state_->downloaded : 0; }

void WebRequest::OnCompleted(Callback callback) const {
  if (!callback) throw std::invalid_argument("OnCompleted needs a callback");
  if (!state_) {
    // An empty handle counts as done, so its callback is scheduled like one attached late, with no
    // state to pass along.
    Engine::Current().Service<WebService>().ScheduleLate(nullptr, std::move(callback));
    return;
  }
  const std::shared_ptr<WebService*> service = state_->service.lock();
  // Once the engine is gone or the request released, the callback is dropped without running.
  if (!service || state_->released) return;
  if (state_->phase == State::Phase::Done) {
    (*service)->ScheduleLate(state_, std::move(callback));
    return;
  }
  state_->callbacks.push_back(std::move(callback));
  (*service)->Hold(state_);
}

void WebRequest::Release() const {
  if (!state_ || state_->released) return;
  State& state = *state_;
  // Set before anything else, so a repeated Release returns at once and OnCompleted accepts no new
  // callback. The flag lives in the shared state, so it holds for every copy of the handle.
  state.released = true;
  std::vector<Callback> withdrawn;
  // Withdraw needs the service and is skipped when that is gone, while Abort works on the state
  // alone.
  if (const std::shared_ptr<WebService*> service = state.service.lock()) withdrawn = (*service)->Withdraw(state);
  const std::vector<Callback> rest = WebService::Abort(state);
  // Both lists die only here, once the state and the service agree again: a callback may own the
  // last handle of another request.
}
