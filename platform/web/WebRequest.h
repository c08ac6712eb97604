#pragma once
// One web request: an HTTP GET, an HTTP form POST, or the read of a local file. Local files are
// addressed as "file://" + path or by a plain absolute or relative path; anything else with a
// "scheme://" goes over the network (http and https only).
//
// Everything here belongs to the frame thread. Requests are started on the current engine's
// WebService; their transfers advance, and they become done, only in that engine's Completions
// phase, so a routine or a component sees a request change state at one point of the frame.
//
//   WebRequest request = WebRequest::Get(url);
//   co_await request;
//   if (!request.Error().empty()) ...
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class WebService;

class WebRequest {
 public:
  using Callback = std::function<void(const WebRequest&)>;

  // The cap of answers that are a line or two: hash and signature files, the central server's
  // answers, the log collector's.
  static constexpr std::uint64_t SMALL_RESPONSE_BYTES = 16 * 1024;

  // How one request is made. Every request has a body cap: a larger answer (announced or not)
  // stops its transfer and fails the request with "the response is larger than the N bytes
  // allowed", and nothing of its body is kept.
  struct Options {
    // 0 = the document cap of WebService::TransferLimits (catalogs, the version list, package files).
    std::uint64_t maxBytes = 0;
    // Sends "Cache-Control: no-cache": caches on the way must ask the origin before answering,
    // for the small files that change under one address.
    bool noCache = false;
    // The validators of the copy the caller keeps (empty = none): the request is conditional, and
    // a 304 answer (NotModified()) means that copy is still the server's.
    std::string ifNoneMatch;
    std::string ifModifiedSince;
  };

  // An empty handle: IsDone() is true and Error() is "no request".
  WebRequest() = default;

  // Both need a running engine (std::logic_error otherwise) and read the "connect-timeout" and
  // "low-speed-timeout" settings when they start. A request that cannot even start (an empty
  // address, a form posted to a file) fails like any other: its error arrives in the next
  // Completions phase. A local file is read at once, on the calling thread; its result, too, is
  // delivered in the next Completions phase.
  static WebRequest Get(const std::string& url);
  static WebRequest Get(const std::string& url, const Options& options);
  // Fields are sent in the given order as application/x-www-form-urlencoded, names and values
  // percent-encoded.
  static WebRequest PostForm(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields);
  static WebRequest PostForm(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
                             const Options& options);

  bool IsDone() const;
  // Once done: empty exactly on success. A transport failure or timeout gives the transfer
  // library's message, an HTTP status of 400 and up "HTTP <code> <reason>", a file that cannot be
  // read the path and the system's reason, a released request "aborted".
  const std::string& Error() const;
  // The status of the last response received; 0 when none came (file reads, refused connections,
  // aborted requests).
  long ResponseCode() const;
  // The body: what has arrived so far while in flight, all of it once done. Kept for an HTTP error
  // status (servers explain themselves there); empty after a transport failure, since a cut-off
  // body must not pass for data.
  const std::string& Text() const;
  const std::string& Url() const;
  // A conditional request answered 304: the caller's copy is current, and the body is empty.
  bool NotModified() const;
  // The validators of the last response (ETag, Last-Modified header values), for a later
  // conditional request; empty when it had none, or one that cannot be sent back as it is (not
  // printable ASCII, longer than MAX_VALIDATOR).
  static constexpr std::size_t MAX_VALIDATOR = 256;
  // Whether a validator can go back to a server as a header value: printable ASCII, at most
  // MAX_VALIDATOR bytes, so that no answer can add a header line to a later request.
  static bool IsSendableValidator(std::string_view value);
  const std::string& ETag() const;
  const std::string& LastModified() const;
  // Whether the validators of the last response name its object for good: a Last-Modified less
  // than a second before the response's Date (a file changed in the very second it was served)
  // may be shared with the next version, and so may a validator made from it (a server's ETag
  // from the modification time and size). Such validators must not be kept for a later request.
  // True without a Last-Modified (nothing to judge by).
  bool ValidatorsSettled() const;
  static bool ValidatorsSettled(const std::string& lastModified, const std::string& date);
  // Share of the body received, 0..1; 0 while the size is unknown, 1 once done successfully.
  float Progress() const;
  // Body bytes received, including those of a transfer that later failed.
  std::uint64_t DownloadedBytes() const;

  // Runs on the frame thread in a Completions phase once the request is done, callbacks in the
  // order they were attached. Attached after the request finished, it runs in the next
  // Completions phase. A request with callbacks waiting stays in flight even when every handle
  // to it is gone, so `WebRequest::Get(url).OnCompleted(...)` works. An exception from a callback
  // is logged at exception level. Never runs after Release(), nor after the request's engine is
  // gone. std::invalid_argument for an empty callback.
  void OnCompleted(Callback callback) const;

  // Cancels a request that is not done yet: its transfer is freed at once, it becomes done with
  // the error "aborted", and none of its callbacks run. On a done request it only drops the
  // callbacks still waiting. Idempotent. The last handle going away releases a request that has
  // no callbacks waiting. When the engine is destroyed, every request it had in flight ends the
  // same way: done, "aborted", no callbacks.
  void Release() const;

 private:
  friend class WebService;

  struct EasyCleanup {
    void operator()(void* easy) const;
  };
  struct HeaderListCleanup {
    void operator()(void* list) const;
  };

  // Shared by the handles and, while the request is in flight or has callbacks waiting, the
  // service. The service refers to a transfer without owning it, so the destructor of the last
  // owner unregisters it there.
  struct State : std::enable_shared_from_this<State> {
    enum class Phase {
      Transfer,  // the transfer library is working on it
      Staged,    // result known (a file read, a failed start), delivered in the next Completions
      Done,
    };

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    std::string url;
    bool isPost = false;
    std::string postBody;  // the transfer reads it in place: lives as long as the transfer
    Options options;
    std::uint64_t maxBytes = 0;  // the cap in force, resolved at the start
    bool capExceeded = false;

    Phase phase = Phase::Staged;
    bool released = false;
    std::string error;
    long responseCode = 0;
    std::string text;
    std::uint64_t downloaded = 0;
    std::uint64_t expected = 0;  // announced body size; 0 while unknown
    std::string statusReason;    // reason phrase of the last status line
    std::string etag;            // validators of the last response
    std::string lastModified;
    std::string date;            // the last response's Date header
    std::string storeError;      // why the body or a header could not be kept, if it could not
    std::vector<Callback> callbacks;

    // Weak: the request may outlive its engine, and with it the service.
    std::weak_ptr<WebService*> service;
    // Read by the transfer in place: declared before `easy`, so that it goes after it.
    std::unique_ptr<void, HeaderListCleanup> headers;
    std::unique_ptr<void, EasyCleanup> easy;
    std::array<char, 256> errorBuffer{};  // CURL_ERROR_SIZE; filled in by the transfer
  };

  explicit WebRequest(std::shared_ptr<State> state) : state_(std::move(state)) {}
  static WebRequest Start(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};
