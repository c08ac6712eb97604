#pragma once
// A real HTTP server on 127.0.0.1 for tests, on a port the system picks, with routes that
// misbehave on purpose. It records every request it gets. Optionally it serves the files of one
// folder, answering "Range: bytes=N-" / "bytes=N-M" with 206 itself, with faults per path and
// per request number.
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
// Every wait ends early when the server stops, so Stop() never waits for a slow route.
//
// Stop it (or destroy it) after the clients that use it: idle keep-alive connections are
// closed by the client side, and a server thread waiting on one holds up the stop for up to the
// keep-alive timeout.
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

class TestHttpServer {
 public:
  enum class Fault { Status500, Drop, DropAfter, ShortBody, IgnoreRange, Hold, ErrorPage, ErrorPageChunked, RangeFromZero };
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

    std::string Header(const std::string& name) const {
      for (const auto& [key, value] : headers) {
        if (SameLetters(key, name)) return value;
      }
      return {};
    }
  };

  // Only the fixed routes and SetBody answers.
  TestHttpServer() : TestHttpServer(std::string()) {}
  // Also serves the files under `root` (no trailing slash).
  explicit TestHttpServer(std::string root) : root_(std::move(root)) {
    server_.new_task_queue = [] { return new httplib::ThreadPool(THREADS); };
    server_.set_keep_alive_timeout(1);
    AddRoutes();
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the test server cannot bind a port on 127.0.0.1");
    thread_ = std::thread([this] {
      server_.listen_after_bind();
      listenEnded_ = true;
    });
    // stop() only acts on a running server: wait until it runs, so that Stop cannot miss it.
    while (!server_.is_running() && !listenEnded_) std::this_thread::yield();
    if (!server_.is_running()) {
      thread_.join();
      throw std::runtime_error("the test server did not start listening");
    }
  }

  ~TestHttpServer() { Stop(); }
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" + target, e.g. Url("/status/404").
  std::string Url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port_) + target; }
  std::string Base() const { return Url(""); }

  // A fixed answer for this path; replaces an earlier one. Any time, from any thread.
  void SetBody(const std::string& path, std::string body, int status = 200, std::string contentType = "text/plain") {
    std::lock_guard lock(mutex_);
    fixed_[path] = Fixed{std::move(body), status, std::move(contentType)};
  }

  // The fault for request number `nth` of folder file `path` (0: every request); replaces an
  // earlier one.
  void Inject(const std::string& path, int nth, Fault fault, std::size_t bytes = 0) {
    std::lock_guard lock(mutex_);
    faults_[{path, nth}] = {fault, bytes};
  }
  void ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
  }

  void OpenGate() {
    {
      std::lock_guard lock(mutex_);
      gateOpen_ = true;
    }
    wake_.notify_all();
  }

  std::vector<Received> Requests() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::vector<Received> RequestsFor(const std::string& path) const {
    std::vector<Received> out;
    for (const Received& r : Requests()) {
      if (r.path == path) out.push_back(r);
    }
    return out;
  }
  std::size_t CountFor(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const Received& r : received_) n += r.path == path ? 1 : 0;
    return n;
  }
  // Responses waiting at a Hold gate now, and the most that ever waited at once.
  int HeldNow() const {
    std::lock_guard lock(mutex_);
    return held_;
  }
  int MostHeld() const {
    std::lock_guard lock(mutex_);
    return mostHeld_;
  }

  // Percent-decoding as forms use it ('+' is a space); a malformed escape stays as it is.
  static std::string FormDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '+') {
        out.push_back(' ');
      } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
        out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
        i += 2;
      } else {
        out.push_back(c);
      }
    }
    return out;
  }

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

  static bool SameLetters(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
  }

  static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  static std::vector<std::pair<std::string, std::string>> ParseForm(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    if (body.empty()) return fields;
    while (start <= body.size()) {
      std::size_t end = body.find('&', start);
      if (end == std::string::npos) end = body.size();
      const std::string_view field(body.data() + start, end - start);
      const std::size_t equals = field.find('=');
      if (equals == std::string_view::npos) {
        fields.emplace_back(FormDecode(field), "");
      } else {
        fields.emplace_back(FormDecode(field.substr(0, equals)), FormDecode(field.substr(equals + 1)));
      }
      start = end + 1;
    }
    return fields;
  }

  // Records the request; returns its number among the requests for its path (1-based).
  int Record(const httplib::Request& req) {
    Received r;
    r.method = req.method;
    r.path = req.path;
    const std::size_t question = req.target.find('?');
    if (question != std::string::npos) r.query = req.target.substr(question + 1);
    r.range = req.get_header_value("Range");
    r.params.insert(req.params.begin(), req.params.end());
    for (const auto& [key, value] : req.headers) r.headers.emplace_back(key, value);
    r.body = req.body;
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
      r.form = ParseForm(req.body);
    }
    std::lock_guard lock(mutex_);
    received_.push_back(std::move(r));
    return ++counts_[req.path];
  }

  // Waits until the predicate holds or the server stops; false when it stopped first.
  template <class Predicate>
  bool WaitFor(Predicate ready) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return stopping_ || ready(); });
    return !stopping_ || ready();
  }
  // Waits the given time unless the server stops first; false when it stopped.
  bool Pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, duration, [&] { return stopping_; });
  }
  // A Hold gate: counted while waiting, so tests can see how many responses are held at once.
  bool WaitAtGate() {
    std::unique_lock lock(mutex_);
    ++held_;
    mostHeld_ = std::max(mostHeld_, held_);
    wake_.wait(lock, [this] { return stopping_ || gateOpen_; });
    --held_;
    return !stopping_;
  }

  // The connection's server-side socket, found by its two ports, is shut down so that the client
  // sees it close before any byte of a response; the library's later write fails and it closes
  // the socket. Linger 0 turns that close into a reset.
  void DropConnection(const httplib::Request& req) const {
    const int localPort = req.local_port > 0 ? req.local_port : port_;
    const long maxFd = sysconf(_SC_OPEN_MAX);
    for (int fd = 0; fd < (maxFd > 0 ? maxFd : 1024); ++fd) {
      sockaddr_in local{};
      sockaddr_in peer{};
      socklen_t length = sizeof local;
      if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET) continue;
      length = sizeof peer;
      if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
      if (ntohs(local.sin_port) == localPort && ntohs(peer.sin_port) == req.remote_port) {
        const linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        shutdown(fd, SHUT_RDWR);
        return;
      }
    }
    throw std::logic_error("the test server cannot find the socket of the connection to drop");
  }

  void Route(const std::string& pattern, httplib::Server::Handler handler) {
    auto recorded = [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      handler(req, res);
    };
    server_.Get(pattern, recorded);
    server_.Post(pattern, recorded);
  }

  void AddRoutes() {
    using httplib::DataSink;
    using httplib::Request;
    using httplib::Response;
    SetBody("/hello", "hello world");
    Route("/echo", [](const Request& req, Response& res) {
      const std::size_t question = req.target.find('?');
      const std::string query = question == std::string::npos ? "" : req.target.substr(question + 1);
      res.set_content(req.method == "POST" ? req.body : query, "text/plain");
    });
    Route(R"(/status/(\d+))", [](const Request& req, Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("status " + std::string(req.matches[1]), "text/plain");
    });
    Route(R"(/redirect/(\d+))", [](const Request& req, Response& res) {
      const int n = std::stoi(req.matches[1]);
      if (n == 0) {
        res.set_content("arrived", "text/plain");
      } else {
        res.set_redirect("/redirect/" + std::to_string(n - 1));
      }
    });
    Route(R"(/delay/(\d+))", [this](const Request& req, Response& res) {
      if (Pause(std::chrono::milliseconds(std::stoi(req.matches[1])))) res.set_content("delayed", "text/plain");
    });
    Route("/stall", [this](const Request&, Response& res) {
      WaitFor([] { return false; });
      res.set_content("stopped", "text/plain");
    });
    Route("/drop", [this](const Request& req, Response&) { DropConnection(req); });
    Route("/truncated", [](const Request&, Response& res) {
      res.set_content_provider(100, "text/plain", [](std::size_t offset, std::size_t, DataSink& sink) {
        if (offset != 0) return false;  // closes the connection 90 bytes short
        sink.write("0123456789", 10);
        return true;
      });
    });
    Route(R"(/trickle/(\d+)/(\d+))", [this](const Request& req, Response& res) {
      const std::size_t length = std::stoul(req.matches[1]);
      const std::chrono::milliseconds interval(std::stoi(req.matches[2]));
      res.set_content_provider(length, "text/plain", [this, interval](std::size_t offset, std::size_t, DataSink& sink) {
        if (offset != 0 && !Pause(interval)) return false;
        sink.write("x", 1);
        return true;
      });
    });
    Route("/gate", [this](const Request&, Response& res) {
      res.set_content_provider(10, "text/plain", [this](std::size_t offset, std::size_t, DataSink& sink) {
        if (offset == 0) {
          sink.write("01234", 5);
          return true;
        }
        if (!WaitFor([this] { return gateOpen_; })) return false;
        sink.write("56789", 5);
        return true;
      });
    });
    // The catch-all records itself: a folder file's faults need the request's number.
    auto rest = [this](const Request& req, Response& res) {
      const int n = Record(req);
      {
        std::lock_guard lock(mutex_);
        const auto it = fixed_.find(req.path);
        if (it != fixed_.end()) {
          res.status = it->second.status;
          res.set_content(it->second.body, it->second.contentType);
          return;
        }
      }
      if (root_.empty()) {
        res.status = 404;
        res.set_content("no route", "text/plain");
        return;
      }
      ServeFile(req, res, n);
    };
    server_.Get(".*", rest);
    server_.Post(".*", rest);
  }

  std::optional<Rule> RuleFor(const std::string& path, int n) {
    std::lock_guard lock(mutex_);
    for (const int key : {n, 0}) {
      const auto it = faults_.find({path, key});
      if (it != faults_.end()) return it->second;
    }
    return std::nullopt;
  }

  // "bytes=N-" or "bytes=N-M" of a file of `size` bytes; false when the header is of another form.
  static bool ParseRange(const std::string& header, std::size_t size, std::size_t& first, std::size_t& last) {
    if (header.rfind("bytes=", 0) != 0) return false;
    const std::string spec = header.substr(6);
    const std::size_t dash = spec.find('-');
    if (dash == std::string::npos || dash == 0) return false;
    first = std::stoul(spec.substr(0, dash));
    last = dash + 1 < spec.size() ? std::stoul(spec.substr(dash + 1)) : size - 1;
    if (last >= size) last = size - 1;
    return true;
  }

  static bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
  }

  void ServeFile(const httplib::Request& req, httplib::Response& res, int n) {
    const std::string range = req.get_header_value("Range");
    // The server library would cut the body to the range on its own; this server answers ranges
    // itself (or ignores them on purpose), so the library must not see them. The request object is
    // the library's own, not const at its origin.
    const_cast<httplib::Request&>(req).ranges.clear();

    const std::optional<Rule> rule = RuleFor(req.path, n);
    if (rule && rule->fault == Fault::Status500) {
      res.status = 500;
      res.set_content("injected failure", "text/plain");
      return;
    }
    if (rule && rule->fault == Fault::Drop) {
      DropConnection(req);
      return;
    }
    if (rule && rule->fault == Fault::ErrorPage) {
      res.status = 200;
      res.set_content(ERROR_PAGE, "text/html");
      return;
    }
    if (rule && rule->fault == Fault::ErrorPageChunked) {
      res.status = 200;
      res.set_chunked_content_provider("text/html", [](std::size_t, httplib::DataSink& sink) {
        sink.write(ERROR_PAGE, std::strlen(ERROR_PAGE));
        sink.done();
        return true;
      });
      return;
    }
    std::string file;
    if (req.path.find("..") != std::string::npos || !ReadFile(root_ + req.path, file)) {
      res.status = 404;
      res.set_content("no such file", "text/plain");
      return;
    }
    std::string body = file;
    res.status = 200;
    std::size_t first = 0;
    std::size_t last = 0;
    if (!range.empty() && !(rule && rule->fault == Fault::IgnoreRange) && !file.empty() &&
        ParseRange(range, file.size(), first, last)) {
      if (first >= file.size()) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(file.size()));
        return;
      }
      res.status = 206;
      res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                          std::to_string(file.size()));
      body = file.substr(first, last - first + 1);
    }
    if (rule && rule->fault == Fault::RangeFromZero && !range.empty()) {
      res.status = 206;
      res.set_header("Content-Range", "bytes 0-" + std::to_string(file.size() - 1) + "/" + std::to_string(file.size()));
      res.set_content(file, "application/octet-stream");
      return;
    }
    if (!rule || rule->fault == Fault::IgnoreRange) {
      res.set_content(body, "application/octet-stream");
      return;
    }
    if (rule->fault == Fault::ShortBody) {
      res.set_content(body.substr(0, std::min(rule->bytes, body.size())), "application/octet-stream");
      return;
    }
    const Rule r = *rule;
    auto shared = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(shared->size(), "application/octet-stream",
                             [this, r, shared](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               return Provide(r, *shared, offset, sink);
                             });
  }

  bool Provide(const Rule& rule, const std::string& body, std::size_t offset, httplib::DataSink& sink) {
    if (offset == rule.bytes) {
      if (rule.fault == Fault::DropAfter) return false;  // the library closes the connection
      if (rule.fault == Fault::Hold && !WaitAtGate()) return false;
    }
    std::size_t end = std::min(body.size(), offset + CHUNK);
    if (offset < rule.bytes) end = std::min(end, rule.bytes);
    if (end > offset) sink.write(body.data() + offset, end - offset);
    return true;
  }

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
  int held_ = 0;
  int mostHeld_ = 0;
  std::map<std::string, Fixed> fixed_;
  std::map<std::pair<std::string, int>, Rule> faults_;
  std::map<std::string, int> counts_;
  std::vector<Received> received_;
};

}  // namespace test_support
