#pragma once
// A real HTTP server on 127.0.0.1 for the asset suites: serves the files of one folder (GET
// /<relative path>), answers "Range: bytes=N-" / "bytes=N-M" with 206 itself, and misbehaves on
// purpose per path and per request number. Records every request (method, path, Range header).
//
// Faults, for the Nth request of a path (1-based; 0 = every request):
//   Status500           500 without a body worth keeping
//   Drop                resets the connection before any response
//   DropAfter(n)        sends n bytes of the announced body, then closes the connection (the
//                       bytes sent are delivered: a reset could make the client lose them)
//   ShortBody(n)        a complete, well-formed response that holds only the first n bytes
//   IgnoreRange         the whole file with 200, whatever Range says
//   Hold(n)             sends n bytes, then waits until OpenGate() (or Stop) before the rest
// Every wait ends when the server stops. Stop it after the clients that use it.
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class ContentTestServer {
 public:
  // ErrorPage: 200 text/html with a proxy's error page (with its length); ErrorPageChunked: the
  // same without a length; RangeFromZero: a range request answered 206 from byte 0.
  enum class Fault { Status500, Drop, DropAfter, ShortBody, IgnoreRange, Hold, ErrorPage, ErrorPageChunked, RangeFromZero };
  static constexpr const char* ERROR_PAGE = "<html><body><h1>502 Bad Gateway</h1>the proxy could not reach the origin</body></html>";

  struct Received {
    std::string method;
    std::string path;
    std::string range;  // the Range header as sent; empty when none
  };

  explicit ContentTestServer(std::string root) : root_(std::move(root)) {
    server_.new_task_queue = [] { return new httplib::ThreadPool(THREADS); };
    server_.set_keep_alive_timeout(1);
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the content test server cannot bind a port on 127.0.0.1");
    thread_ = std::thread([this] {
      server_.listen_after_bind();
      listenEnded_ = true;
    });
    while (!server_.is_running() && !listenEnded_) std::this_thread::yield();
    if (!server_.is_running()) {
      thread_.join();
      throw std::runtime_error("the content test server did not start listening");
    }
  }
  ~ContentTestServer() { Stop(); }
  ContentTestServer(const ContentTestServer&) = delete;
  ContentTestServer& operator=(const ContentTestServer&) = delete;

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

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string Base() const { return Url(""); }

  // The fault for request number `nth` of `path` (0: every request); replaces an earlier one.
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
  // Responses waiting at a Hold gate now, and the most that ever waited at once.
  int HeldNow() const {
    std::lock_guard lock(mutex_);
    return held_;
  }
  int MostHeld() const {
    std::lock_guard lock(mutex_);
    return mostHeld_;
  }

 private:
  static constexpr std::size_t THREADS = 32;
  static constexpr std::size_t CHUNK = 4096;

  struct Rule {
    Fault fault;
    std::size_t bytes;
  };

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

  void Serve(const httplib::Request& req, httplib::Response& res) {
    const std::string range = req.get_header_value("Range");
    int n = 0;
    {
      std::lock_guard lock(mutex_);
      received_.push_back({req.method, req.path, range});
      n = ++counts_[req.path];
    }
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

  bool Provide(const Rule& rule, const std::string& body, std::size_t offset,
               httplib::DataSink& sink) {
    if (offset == rule.bytes) {
      if (rule.fault == Fault::DropAfter) return false;  // the library closes the connection
      if (rule.fault == Fault::Hold && !WaitAtGate()) return false;
    }
    std::size_t end = std::min(body.size(), offset + CHUNK);
    if (offset < rule.bytes) end = std::min(end, rule.bytes);
    if (end > offset) sink.write(body.data() + offset, end - offset);
    return true;
  }

  bool WaitAtGate() {
    std::unique_lock lock(mutex_);
    ++held_;
    mostHeld_ = std::max(mostHeld_, held_);
    wake_.wait(lock, [this] { return stopping_ || gateOpen_; });
    --held_;
    return !stopping_;
  }

  static bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
  }

  // Finds the connection's server-side socket by its two ports and resets it (linger 0), so the
  // client sees the connection drop wherever the response is.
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
    throw std::logic_error("the content test server cannot find the socket of the connection to drop");
  }

  std::string root_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> listenEnded_{false};

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool gateOpen_ = false;
  int held_ = 0;
  int mostHeld_ = 0;
  std::map<std::pair<std::string, int>, Rule> faults_;
  std::map<std::string, int> counts_;
  std::vector<Received> received_;
};
