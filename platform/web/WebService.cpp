#include "platform/web/WebService.h"

#include "platform/core/FileAddress.h"
#include "platform/web/CurlOptionCheck.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/core/SharedValue.h"

namespace {

std::once_flag gCurlInit;

// The library's global state is set up once per process and never torn down: engines come and
// go (tests make many), and the process exit reclaims it.
void InitCurlOnce() {
  std::call_once(gCurlInit, [] {
    const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK) {
      throw std::runtime_error(std::string("cannot initialise the web transfer library: ") + curl_easy_strerror(rc));
    }
  });
}

// The scheme of "scheme://rest" in lower case; empty when the address has none (a plain path,
// also "C:/dir" or "C:\dir").
std::string SchemeOf(const std::string& url) {
  const std::size_t end = url.find("://");
  if (end == std::string::npos || end == 0) return {};
  std::string scheme;
  for (std::size_t i = 0; i < end; ++i) {
    const char c = url[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!letter && (i == 0 || !other)) return {};
    scheme.push_back(letter && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return scheme;
}

std::string FilePathOf(const std::string& url, const std::string&) { return FileAddress::PathOf(url); }

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string TooLarge(std::uint64_t cap) { return "the response is larger than the " + std::to_string(cap) + " bytes allowed"; }

// The whole file into `out`, at most `cap` bytes of it; returns the error text, empty on success.
std::string ReadWholeFile(const std::string& path, std::uint64_t cap, std::string& out) {
  errno = 0;
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return "cannot open '" + path + "': " + std::strerror(errno);
  char buffer[64 * 1024];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    if (n > cap - out.size()) {
      out.clear();
      return "'" + path + "': " + TooLarge(cap);
    }
    out.append(buffer, n);
    if (n < sizeof buffer) break;
  }
  // A directory opens fine and fails on the first read.
  if (std::ferror(file.get())) {
    out.clear();
    return "cannot read '" + path + "': " + std::strerror(errno);
  }
  return {};
}

// Case-insensitive "name:" at the start of a header line; the value after it, trimmed, or nullopt.
std::optional<std::string_view> HeaderValue(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = line[i] >= 'A' && line[i] <= 'Z' ? static_cast<char>(line[i] - 'A' + 'a') : line[i];
    if (c != name[i]) return std::nullopt;
  }
  std::string_view value = line.substr(name.size() + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return value;
}

std::string SendableValidator(std::string_view value) {
  return WebRequest::IsSendableValidator(value) ? std::string(value) : std::string();
}

// Setting values are plain non-negative decimals; huge ones are capped rather than overflowed.
// 0 keeps the transfer library's meaning: its own connect timeout, no low-speed check.
long RoundUp(double value, double unit) {
  const double scaled = std::ceil(value * unit);
  return static_cast<long>(std::min(scaled, 1e9));
}

}  // namespace

static SharedValue<std::function<WebService::TransferLimits()>>& LimitsSource() {
  static SharedValue<std::function<WebService::TransferLimits()>> source;
  return source;
}

WebService::TransferLimits WebService::TransferLimits::FromSeconds(double connectSeconds, double lowSpeedSeconds) {
  return {RoundUp(connectSeconds, 1000), RoundUp(lowSpeedSeconds, 1)};
}

WebService::TransferLimits WebService::TransferLimits::Current() {
  const std::function<TransferLimits()> source = LimitsSource().Get();
  return source ? source() : FromSeconds(10, 20);
}

void WebService::TransferLimits::SetSource(std::function<TransferLimits()> source) {
  LimitsSource().Set(std::move(source));
}

Result<void> WebService::ApplyTransferRules(void* handle, const std::string& url, const TransferLimits& limits) {
  CURL* easy = static_cast<CURL*>(handle);
  CurlOptionCheck check;
  check(curl_easy_setopt(easy, CURLOPT_URL, url.c_str()));
  check(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
  check(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  check(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
  check(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MAX_REDIRECTS));
  check(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
  check(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
  // Name lookups must not use signals: the frame thread is not the only thread of the process.
  check(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  check(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectMs));
  // A server that stops sending, or trickles, fails the transfer instead of keeping it forever.
  check(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes));
  check(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds));
  if (!check.Ok()) return Failure{check.Text()};
  return {};
}

namespace {

std::string WithoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

}  // namespace

void WebService::MultiCleanup::operator()(void* multi) const { curl_multi_cleanup(multi); }

WebService::WebService() : self_(std::make_shared<WebService*>(this)) {
  InitCurlOnce();
  multi_.reset(curl_multi_init());
  if (!multi_) throw std::runtime_error("cannot create the web transfer pump");
  const CURLMcode rc = curl_multi_setopt(multi_.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS, MAX_CONNECTIONS);
  if (rc != CURLM_OK) throw std::runtime_error(std::string("web transfer pump: ") + curl_multi_strerror(rc));
  hook_ = Engine::Current().AddPhaseHook(FramePhase::Completions, [this] { Pump(); });
}

WebService::~WebService() {
  self_.reset();
  hook_.Reset();
  std::vector<WebRequest::Callback> dropped;
  const auto keep = [&dropped](std::vector<WebRequest::Callback>&& callbacks) {
    for (auto& callback : callbacks) dropped.push_back(std::move(callback));
  };
  for (auto& [easy, state] : transfers_) {
    curl_multi_remove_handle(multi_.get(), easy);
    keep(Abort(*state));
  }
  transfers_.clear();
  for (auto& state : staged_) keep(Abort(*state));
  // Whatever these own goes only now: a callback may hold the last handle of another request, and
  // that request must find the service already unreachable and its transfer already gone.
  const auto staged = std::move(staged_);
  const auto held = std::move(held_);
  const auto late = std::move(late_);
}

void WebService::Start(const std::shared_ptr<State>& state) {
  state->service = self_;
  const std::string scheme = SchemeOf(state->url);
  if (state->url.empty()) {
    Stage(state, "empty address");
  } else if (scheme.empty() || scheme == "file") {
    if (state->isPost) {
      Stage(state, "a form can only be posted to an http or https address");
      return;
    }
    // Like a transfer's start, a malformed setting throws SettingsError out of it.
    state->maxBytes = state->options.maxBytes != 0 ? state->options.maxBytes : TransferLimits::Current().documentBytes;
    std::string error = ReadWholeFile(FilePathOf(state->url, scheme), state->maxBytes, state->text);
    state->downloaded = state->expected = state->text.size();
    Stage(state, std::move(error));
  } else {
    StartTransfer(state);
  }
}

void WebService::Stage(const std::shared_ptr<State>& state, std::string error) {
  state->phase = State::Phase::Staged;
  state->error = std::move(error);
  staged_.push_back(state);
}

void WebService::StartTransfer(const std::shared_ptr<State>& state) {
  static_assert(sizeof(State::errorBuffer) >= CURL_ERROR_SIZE);
  // Asked before anything is registered: a malformed value throws SettingsError out of the start.
  const TransferLimits limits = TransferLimits::Current();
  state->maxBytes = state->options.maxBytes != 0 ? state->options.maxBytes : limits.documentBytes;

  state->easy.reset(curl_easy_init());
  CURL* easy = state->easy.get();
  if (easy == nullptr) {
    Stage(state, "cannot create a web transfer");
    return;
  }
  const Result<void> rules = ApplyTransferRules(easy, state->url, limits);
  CurlOptionCheck check;
  State* user = state.get();
  check(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state->errorBuffer.data()));
  check(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebService::OnBody));
  check(curl_easy_setopt(easy, CURLOPT_WRITEDATA, user));
  check(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WebService::OnHeader));
  check(curl_easy_setopt(easy, CURLOPT_HEADERDATA, user));
  // An announced length past the cap is refused before the body; an unannounced one is counted
  // as it arrives (OnBody).
  check(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::min<std::uint64_t>(
                                                              state->maxBytes, std::numeric_limits<curl_off_t>::max()))));
  if (!SetRequestHeaders(*state)) check(CURLE_OUT_OF_MEMORY);
  if (state->isPost) {
    check(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(state->postBody.size())));
    check(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, state->postBody.c_str()));
  }
  if (!rules || !check.Ok()) {
    state->easy.reset();
    Stage(state, rules ? check.Text() : rules.error());
    return;
  }
  const CURLMcode added = curl_multi_add_handle(multi_.get(), easy);
  if (added != CURLM_OK) {
    state->easy.reset();
    Stage(state, curl_multi_strerror(added));
    return;
  }
  state->phase = State::Phase::Transfer;
  transfers_[easy] = user;
}

bool WebService::SetRequestHeaders(State& state) {
  std::vector<std::string> lines;
  if (state.options.noCache) lines.emplace_back("Cache-Control: no-cache");
  // The caller's validators came from an earlier answer (ETag() and LastModified() checked them);
  // they are checked again, since a caller may keep them on the disk between runs.
  const std::string etag = SendableValidator(state.options.ifNoneMatch);
  const std::string modified = SendableValidator(state.options.ifModifiedSince);
  if (!etag.empty()) lines.push_back("If-None-Match: " + etag);
  if (!modified.empty()) lines.push_back("If-Modified-Since: " + modified);
  if (lines.empty()) return true;
  curl_slist* list = nullptr;
  for (const std::string& line : lines) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown == nullptr) {
      curl_slist_free_all(list);
      return false;
    }
    list = grown;
  }
  state.headers.reset(list);
  return curl_easy_setopt(state.easy.get(), CURLOPT_HTTPHEADER, list) == CURLE_OK;
}

void WebService::Hold(const std::shared_ptr<State>& state) { held_.emplace(state.get(), state); }

void WebService::ScheduleLate(std::shared_ptr<State> state, WebRequest::Callback callback) {
  late_.emplace_back(std::move(state), std::move(callback));
}

void WebService::RemoveTransfer(State& state) {
  if (!state.easy) return;
  curl_multi_remove_handle(multi_.get(), state.easy.get());
  transfers_.erase(state.easy.get());
}

std::vector<WebRequest::Callback> WebService::Withdraw(State& state) {
  std::vector<WebRequest::Callback> callbacks = std::move(state.callbacks);
  state.callbacks.clear();
  if (state.phase == State::Phase::Transfer) {
    RemoveTransfer(state);
  } else if (state.phase == State::Phase::Staged) {
    std::erase_if(staged_, [&state](const std::shared_ptr<State>& s) { return s.get() == &state; });
  }
  held_.erase(&state);
  return callbacks;
}

std::vector<WebRequest::Callback> WebService::Abort(State& state) {
  std::vector<WebRequest::Callback> callbacks = std::move(state.callbacks);
  state.callbacks.clear();
  if (state.phase != State::Phase::Done) {
    state.easy.reset();
    state.phase = State::Phase::Done;
    state.error = "aborted";
    state.responseCode = 0;
    state.text.clear();
  }
  return callbacks;
}

void WebService::WaitForActivity(int maxMilliseconds) {
  const bool nothingInFlight = transfers_.empty() && outsideWork_ == 0;
  if (maxMilliseconds <= 0 || nothingInFlight || !staged_.empty() || !late_.empty()) return;
  const CURLMcode rc = curl_multi_poll(multi_.get(), nullptr, 0, maxMilliseconds, nullptr);
  if (rc != CURLM_OK) throw std::runtime_error(std::string("waiting for web transfers: ") + curl_multi_strerror(rc));
}

void WebService::Wake() {
  // The one call of the transfer library that is safe from any thread; a failure only means the
  // wait runs to its time limit.
  curl_multi_wakeup(multi_.get());
}

std::size_t WebService::OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& state = *static_cast<State*>(user);
  const std::size_t n = size * count;
  if (n > state.maxBytes - state.text.size()) {
    state.capExceeded = true;
    return 0;
  }
  // Nothing may be thrown through the transfer library: a failure to keep the body ends the
  // transfer (returning less than n) and is reported as the request's error.
  try {
    state.text.append(data, n);
  } catch (const std::exception& e) {
    state.storeError = e.what();
    return 0;
  }
  state.downloaded += n;
  curl_off_t length = -1;
  if (curl_easy_getinfo(state.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0) {
    state.expected = static_cast<std::uint64_t>(length);
  }
  return n;
}

std::size_t WebService::OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& state = *static_cast<State*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
  // Every response of a redirect chain (and any interim 1xx) starts with its status line; the
  // reason phrase and the validators kept are those of the last one.
  if (line.rfind("HTTP/", 0) != 0) {
    try {
      if (const auto etag = HeaderValue(line, "etag")) {
        state.etag = SendableValidator(*etag);
      } else if (const auto modified = HeaderValue(line, "last-modified")) {
        state.lastModified = SendableValidator(*modified);
      } else if (const auto date = HeaderValue(line, "date")) {
        state.date = std::string(*date);
      }
    } catch (const std::exception& e) {
      state.storeError = e.what();
      return 0;
    }
    return n;
  }
  state.etag.clear();
  state.lastModified.clear();
  state.date.clear();
  const std::size_t code = line.find(' ');
  const std::size_t reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
  try {
    state.statusReason = reason == std::string_view::npos ? std::string() : std::string(line.substr(reason + 1));
  } catch (const std::exception& e) {
    state.storeError = e.what();
    return 0;
  }
  return n;
}

void WebService::FinishTransfer(State& state, CURLcode rc) {
  long code = 0;
  if (curl_easy_getinfo(state.easy.get(), CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) code = 0;
  RemoveTransfer(state);
  state.easy.reset();
  state.responseCode = code;
  state.phase = State::Phase::Done;
  if (rc != CURLE_OK) {
    if (state.capExceeded || rc == CURLE_FILESIZE_EXCEEDED) {
      state.error = TooLarge(state.maxBytes);
    } else if (!state.storeError.empty()) {
      state.error = "cannot keep the response: " + state.storeError;
    } else if (state.errorBuffer[0] != '\0') {
      state.error = state.errorBuffer.data();
    } else {
      state.error = curl_easy_strerror(rc);
    }
    state.text.clear();
  } else if (code >= 400) {
    state.error = "HTTP " + std::to_string(code) + (state.statusReason.empty() ? "" : " " + state.statusReason);
  } else {
    state.error.clear();
  }
}

void WebService::Pump() {
  // Results known before this phase, and callbacks attached before it; anything added while the
  // callbacks below run waits for the next phase.
  std::vector<std::shared_ptr<State>> finished = std::move(staged_);
  staged_.clear();
  std::vector<std::pair<std::shared_ptr<State>, WebRequest::Callback>> late = std::move(late_);
  late_.clear();
  for (const auto& state : finished) state->phase = State::Phase::Done;

  if (!transfers_.empty()) {
    int running = 0;
    const CURLMcode rc = curl_multi_perform(multi_.get(), &running);
    if (rc != CURLM_OK) Log::Error(std::string("web transfers: ") + curl_multi_strerror(rc));
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      // The message is gone once its handle is removed: take what is needed first.
      void* easy = message->easy_handle;
      const CURLcode result = message->data.result;
      const auto it = transfers_.find(easy);
      if (it == transfers_.end()) continue;
      State& state = *it->second;
      FinishTransfer(state, result);
      finished.push_back(state.shared_from_this());
    }
  }

  // All states are settled before any user code runs.
  for (const auto& [state, callback] : late) {
    if (state && state->released) continue;
    Invoke(state, callback);
  }
  for (const auto& state : finished) Deliver(state);
}

void WebService::Deliver(const std::shared_ptr<State>& state) {
  std::vector<WebRequest::Callback> callbacks = std::move(state->callbacks);
  state->callbacks.clear();
  held_.erase(state.get());
  for (const auto& callback : callbacks) {
    if (state->released) break;
    Invoke(state, callback);
  }
}

void WebService::Invoke(const std::shared_ptr<State>& state, const WebRequest::Callback& callback) {
  const WebRequest request = state ? WebRequest(state) : WebRequest();
  try {
    callback(request);
  } catch (const std::exception& e) {
    Log::Exception(e.what(), "in a completion callback of the web request for '" + WithoutQuery(request.Url()) + "'");
  }
}
