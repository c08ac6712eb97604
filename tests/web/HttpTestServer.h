#pragma once
// A real HTTP server on 127.0.0.1 for tests, on a port the system picks, with routes that
// misbehave on purpose. It records every request it gets.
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
//   anything set with SetBody, else 404 "no route"
// Every wait ends early when the server stops, so Stop() never waits for a slow route.
//
// Stop it (or destroy it) after the clients that use it: idle keep-alive connections are
// closed by the client side, and a server thread waiting on one holds up the stop for up to the
// keep-alive timeout.
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

class HttpTestServer {
 public:
  struct Received {
    std::string method;
    std::string path;
    std::string query;  // raw, without the '?'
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

  HttpTestServer() {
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

  ~HttpTestServer() { Stop(); }
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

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

  // A fixed answer for this path; replaces an earlier one. Any time, from any thread.
  void SetBody(const std::string& path, std::string body, int status = 200, std::string contentType = "text/plain") {
    std::lock_guard lock(mutex_);
    fixed_[path] = Fixed{std::move(body), status, std::move(contentType)};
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
  std::size_t CountFor(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const Received& r : received_) n += r.path == path ? 1 : 0;
    return n;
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

  struct Fixed {
    std::string body;
    int status = 200;
    std::string contentType;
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

  void Record(const httplib::Request& req) {
    Received r;
    r.method = req.method;
    r.path = req.path;
    const std::size_t question = req.target.find('?');
    if (question != std::string::npos) r.query = req.target.substr(question + 1);
    r.params.insert(req.params.begin(), req.params.end());
    for (const auto& [key, value] : req.headers) r.headers.emplace_back(key, value);
    r.body = req.body;
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
      r.form = ParseForm(req.body);
    }
    std::lock_guard lock(mutex_);
    received_.push_back(std::move(r));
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
    Route(".*", [this](const Request& req, Response& res) {
      std::lock_guard lock(mutex_);
      const auto it = fixed_.find(req.path);
      if (it == fixed_.end()) {
        res.status = 404;
        res.set_content("no route", "text/plain");
      } else {
        res.status = it->second.status;
        res.set_content(it->second.body, it->second.contentType);
      }
    });
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> listenEnded_{false};

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool gateOpen_ = false;
  std::map<std::string, Fixed> fixed_;
  std::vector<Received> received_;
};
