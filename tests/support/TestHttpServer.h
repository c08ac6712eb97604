#pragma once
// A real HTTP server on 127.0.0.1 for tests, on a port the system picks, with routes that
// misbehave on purpose. It records every request it gets. Optionally it serves the files of one
// folder, answering a Range of one part with 206 itself (as ByteRange reads it), with faults per
// path and per request number.
//
// Routes (GET and POST alike):
//   /hello                 "hello world"
//   /echo                  the raw query string (GET) or the raw body (POST)
//   /status/<code>         that status, body "status <code>"
//   /redirect/<n>          302 to /redirect/<n-1>; /redirect/0 answers "arrived"
//   /delay/<ms>            "delayed" after that many milliseconds
//   /stall                 never answers (until the server stops)
//   /drop                  closes the connection without any response
//   /truncated             announces 100 bytes, sends 10 ("0123456789"), closes the connection
//   /trickle/<n>/<ms>      n bytes of 'x' with their length announced, one every <ms> milliseconds
//   /chunked/<n>           n bytes of 'x' without a length (chunked)
//   /endless               'x' without a length and without an end, until the client goes
//   /gate                  announces 10 bytes, sends "01234", and the rest ("56789") only once
//                          OpenGate() is called
//   anything set with SetBody; else, with a folder given, the file at /<relative path>
//   (with the injected faults); else 404 "no route"
//
// Faults on folder files, for the Nth request of a path (1-based; 0 = every request):
//   Status500           500 without a body worth keeping
//   Drop                resets the connection before any response
//   DropAfter(n)        sends n bytes of the announced body, then closes the connection (the
//                       bytes sent are delivered: a reset could make the client lose them)
//   ShortBody(n)        a complete, well-formed response that holds only the first n bytes
//   IgnoreRange         the whole file with 200, whatever Range says
//   Hold(n)             sends n bytes, then waits until OpenGate() (or Stop) before the rest
//   ErrorPage           200 text/html with a proxy's error page (with its length)
//   ErrorPageChunked    the same without a length
//   RangeFromZero       a range request answered 206 from byte 0
//   EndlessChunked      200 without a length: the file, then 'x' without end until the client goes
//   IgnoreIfRange       with SendValidators: a range is answered whatever If-Range names
// With SendValidators(true), folder files carry an ETag and a range request honours If-Range.
// Every wait ends early when the server stops, so Stop() never waits for a slow route.
//
// Stop it (or destroy it) after the clients that use it: idle keep-alive connections are
// closed by the client side, and a server thread waiting on one holds up the stop for up to the
// keep-alive timeout.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

class TestHttpServer {
 public:
  enum class Fault { Status500, Drop, DropAfter, ShortBody, IgnoreRange, Hold, ErrorPage, ErrorPageChunked, RangeFromZero, EndlessChunked,
                     IgnoreIfRange };
  static constexpr const char* ERROR_PAGE = "<html><body><h1>502 Bad Gateway</h1>the proxy could not reach the origin</body></html>";

  struct Received {
    std::string method;
    std::string path;
    std::string query;  // raw, without the '?'
    std::string range;  // the Range header as sent; empty when none
    // application/x-www-form-urlencoded body fields, decoded here, in the order they came.
    std::vector<std::pair<std::string, std::string>> form;
    // Query and form parameters as the server library decoded them (sorted by name).
    std::multimap<std::string, std::string> params;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::string Header(const std::string& name) const;
  };

  // Only the fixed routes and SetBody answers.
  TestHttpServer() : TestHttpServer(std::string()) {}
  // Also serves the files under `root` (no trailing slash).
  explicit TestHttpServer(std::string root);

  ~TestHttpServer() { Stop(); }
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  void Stop();

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" + target, e.g. Url("/status/404").
  std::string Url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port_) + target; }
  std::string Base() const { return Url(""); }

  // A fixed answer for this path; replaces an earlier one. Any time, from any thread.
  void SetBody(const std::string& path, std::string body, int status = 200, std::string contentType = "text/plain");

  // The fault for request number `nth` of folder file `path` (0: every request); replaces an
  // earlier one.
  void Inject(const std::string& path, int nth, Fault fault, std::size_t bytes = 0);
  void ClearFaults();

  void OpenGate();

  // Folder files then carry an ETag made from their bytes (EtagOf) and honour If-Range: a range
  // request whose If-Range names another ETag gets the whole file. Off by default.
  void SendValidators(bool on);
  static std::string EtagOf(const std::string& bytes);

  std::vector<Received> Requests() const;
  std::vector<Received> RequestsFor(const std::string& path) const;
  std::size_t CountFor(const std::string& path) const;
  // Responses waiting at a Hold gate now, and the most that ever waited at once.
  int HeldNow() const;
  int MostHeld() const;

 private:
  static constexpr std::size_t THREADS = 64;  // more than the client's connection limit
  static constexpr std::size_t CHUNK = 4096;

  struct Fixed {
    std::string body;
    int status = 200;
    std::string contentType;
  };
  struct Rule {
    Fault fault;
    std::size_t bytes;
  };

  // Records the request; returns its number among the requests for its path (1-based).
  int Record(const httplib::Request& req);

  // Waits until the predicate holds or the server stops; false when it stopped first.
  template <class Predicate>
  bool WaitFor(Predicate ready) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return stopping_ || ready(); });
    return !stopping_ || ready();
  }
  // Waits the given time unless the server stops first; false when it stopped.
  bool Pause(std::chrono::milliseconds duration);
  // A Hold gate: counted while waiting, so tests can see how many responses are held at once.
  bool WaitAtGate();

  // The connection's server-side socket, found by its two ports, is shut down so that the client
  // sees it close before any byte of a response; the library's later write fails and it closes
  // the socket. Linger 0 turns that close into a reset.
  void DropConnection(const httplib::Request& req) const;

  void Route(const std::string& pattern, httplib::Server::Handler handler);
  void AddRoutes();
  std::optional<Rule> RuleFor(const std::string& path, int n);
  void ServeFile(const httplib::Request& req, httplib::Response& res, int n);
  bool Provide(const Rule& rule, const std::string& body, std::size_t offset, httplib::DataSink& sink);

  const std::string root_;  // empty: no folder is served
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> listenEnded_{false};

  // Guards everything below; handlers run on the library's pool threads.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool gateOpen_ = false;
  bool validators_ = false;
  int held_ = 0;
  int mostHeld_ = 0;
  std::map<std::string, Fixed> fixed_;
  std::map<std::pair<std::string, int>, Rule> faults_;
  std::map<std::string, int> counts_;
  std::vector<Received> received_;
};

}  // namespace test_support
