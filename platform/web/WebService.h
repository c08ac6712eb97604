#pragma once
// The engine's web transfer pump: one transfer-library multi handle per engine, advanced without
// blocking in every Completions phase, which is also where requests become done and their
// callbacks run. Obtained with Engine::Current().Service<WebService>(); WebRequest starts it on
// first use.
//
// Frame thread only. Destroyed with its engine: transfers still in flight are aborted and freed,
// their requests end as "aborted" and no callback runs after that.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Result.h"
#include "platform/web/WebRequest.h"

class WebService : public EngineService {
 public:
  // Connections open at once across all transfers; more requests wait for a free one.
  static constexpr long MAX_CONNECTIONS = 16;
  static constexpr long MAX_REDIRECTS = 5;

  // Connect and low-speed timeouts, as the transfer library takes them, and the document cap.
  struct TransferLimits {
    static constexpr long DEFAULT_LOW_SPEED_BYTES = 1024;
    static constexpr std::uint64_t DEFAULT_DOCUMENT_BYTES = 16 * 1024 * 1024;
    long connectMs = 0;
    long lowSpeedSeconds = 0;
    // A transfer slower than this many bytes a second over lowSpeedSeconds fails ("too slow").
    long lowSpeedBytes = DEFAULT_LOW_SPEED_BYTES;
    // The body cap of a request that names none (WebRequest::Options::maxBytes 0).
    std::uint64_t documentBytes = DEFAULT_DOCUMENT_BYTES;
    // From plain non-negative seconds; 0 keeps the transfer library's meaning (its own connect
    // timeout, no low-speed check).
    static TransferLimits FromSeconds(double connectSeconds, double lowSpeedSeconds);
    // The limits for a transfer starting now: from the source the owner set at start-up, asked
    // at each start so a changed value counts from the next transfer (the source may throw
    // SettingsError for a malformed value); else 10 s to connect, 20 s below 1 KiB/s and 16 MiB.
    static TransferLimits Current();
    // Start-up and tests; an empty source brings the defaults back.
    static void SetSource(std::function<TransferLimits()> source);
  };
  // The rules every network transfer of the shell follows: the address, http/https only (also on
  // redirects), at most MAX_REDIRECTS redirects, TLS checks on, no signals, the timeouts and the
  // minimum rate. A failure
  // holds the text of the transfer library's first error. `easy` is a CURL easy handle.
  static Result<void> ApplyTransferRules(void* easy, const std::string& url, const TransferLimits& limits);

  // Needs a running engine: the pump hooks itself into that engine's Completions phase.
  WebService();
  ~WebService() override;
  WebService(const WebService&) = delete;
  WebService& operator=(const WebService&) = delete;

  // Blocks for at most the given time until a transfer has network activity or a timer of the
  // transfer library is due; returns at once when nothing is in flight or a result is already
  // waiting for delivery. For loops without frame pacing (headless tools, tests), so that frames
  // go at the pace of the network instead of spinning. Delivers nothing itself.
  void WaitForActivity(int maxMilliseconds);

  // Network transfers in flight (started, not yet done or released).
  std::size_t TransferCount() const { return transfers_.size(); }

  // Work that another service runs on a thread of its own and reports in a Completions phase (a
  // downloaded bundle being flushed to the disk) is activity to wait for as well: while any is
  // outstanding, WaitForActivity waits instead of returning at once, and Wake() ends the wait.
  // Add/Remove on the frame thread, each Add matched by one Remove. Wake from any thread; a wake
  // while nobody waits ends the next wait at once.
  void AddOutsideWork() { ++outsideWork_; }
  void RemoveOutsideWork() {
    if (outsideWork_ > 0) --outsideWork_;
  }
  void Wake();


 private:
  friend class WebRequest;
  using State = WebRequest::State;

  struct MultiCleanup {
    void operator()(void* multi) const;
  };

  void Start(const std::shared_ptr<State>& state);
  // The request's own headers (validators, cache control) into the transfer; false when refused.
  static bool SetRequestHeaders(State& state);
  void StartTransfer(const std::shared_ptr<State>& state);
  // Holds a request with callbacks waiting, so that dropping its handles does not release it.
  void Hold(const std::shared_ptr<State>& state);
  void ScheduleLate(std::shared_ptr<State> state, WebRequest::Callback callback);
  // Takes the request out of the pump (transfer, staging, hold); returns the callbacks it had, for
  // the caller to destroy once the service's tables are consistent again.
  std::vector<WebRequest::Callback> Withdraw(State& state);
  void RemoveTransfer(State& state);
  void Stage(const std::shared_ptr<State>& state, std::string error);
  void Pump();
  void FinishTransfer(State& state, CURLcode result);
  void Deliver(const std::shared_ptr<State>& state);
  // Ends a request that is not done as "aborted"; returns its callbacks like Withdraw.
  static std::vector<WebRequest::Callback> Abort(State& state);
  static void Invoke(const std::shared_ptr<State>& state, const WebRequest::Callback& callback);
  // Transfer-library callbacks; `user` is the State. They run inside the pump, on the frame thread.
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);

  std::unique_ptr<void, MultiCleanup> multi_;
  // States reach the service through this; reset first on destruction, so nothing they do from
  // then on reaches a service that is going away.
  std::shared_ptr<WebService*> self_;
  // Not owning: a state leaves this table before it is destroyed (State::~State).
  std::unordered_map<void*, State*> transfers_;
  std::unordered_map<const State*, std::shared_ptr<State>> held_;
  std::vector<std::shared_ptr<State>> staged_;
  // Callbacks attached after their request was done; a null state stands for the empty handle.
  std::vector<std::pair<std::shared_ptr<State>, WebRequest::Callback>> late_;
  std::size_t outsideWork_ = 0;
  PhaseHook hook_;
};
