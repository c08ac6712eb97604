/*
 * Runs an httplib server on its own thread and answers on pool threads, so tests can meet slow,
 * broken or partial responses on demand. A request goes to the first matching route, and failing
 * that to a SetBody answer, then to a file under the root. Each request is recorded before it is
 * answered, and for files its number among the requests for that path selects the injected fault.
 * Handlers and test threads share the counts, faults and flags under one mutex. Waiting handlers
 * sleep on one condition variable, which Stop and OpenGate signal.
 */
#include "tests/support/TestHttpServer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/web/ByteRange.h"
#include "platform/web/UrlEncoding.h"

namespace test_support {

namespace {

// HTTP header names ignore case, so "range" and "Range" have to match.
bool SameLetters(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for a negative char, hence the casts to unsigned char.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Binary mode keeps the bytes and the length exact, which the ranges and ETags depend on. When the
// file cannot be opened, `out` keeps its old content.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

// The first match wins when a header was sent more than once. An absent header and one with an
// empty value both give an empty string.
std::string TestHttpServer::Received::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (SameLetters(key, name)) return value;
  }
  return {};
}

// Routes are registered before the thread starts, and the port is bound here rather than on the
// thread, so Port() and Url() are valid as soon as construction ends.
TestHttpServer::TestHttpServer(std::string root) : root_(std::move(root)) {
  // A connection occupies a pool thread for as long as it is served, so stalled and held responses
  // need enough threads to leave some for other requests.
  server_.new_task_queue = [] { return new httplib::ThreadPool(THREADS); };
  server_.set_keep_alive_timeout(1);
  AddRoutes();
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test server cannot bind a port on 127.0.0.1");
  thread_ = std::thread([this] {
    server_.listen_after_bind();
    // Ends the constructor's loop when listening fails at once; without it the loop would spin for
    // ever on a server that never runs.
    listenEnded_ = true;
  });
  // stop() only acts on a running server: wait until it runs, so that Stop cannot miss it.
  while (!server_.is_running() && !listenEnded_) std::this_thread::yield();
  if (!server_.is_running()) {
    // The destructor does not run when a constructor throws, and destroying a thread that is still
    // joinable terminates the process.
    thread_.join();
    throw std::runtime_error("the test server did not start listening");
  }
}

// Waiting handlers must be woken before the join, because the listening thread finishes only after
// its pool has. A second call finds nothing to join. stopping_ is never cleared, so a stopped
// server stays stopped.
void TestHttpServer::Stop() {
  {
    // The flag changes under the mutex so that a handler between testing its predicate and going
    // to sleep cannot miss the wake-up.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) {
    server_.stop();
    thread_.join();
  }
}

// Matches the exact path without its query, for GET and POST alike. Routes registered by pattern
// come first, so an answer set for /echo is never reached.
void TestHttpServer::SetBody(const std::string& path, std::string body, int status, std::string contentType) {
  std::lock_guard lock(mutex_);
  fixed_[path] = Fixed{std::move(body), status, std::move(contentType)};
}

// Numbers count from the first request recorded for the path, not from this call: after two
// requests, nth = 3 hits the next one.
void TestHttpServer::Inject(const std::string& path, int nth, Fault fault, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  faults_[{path, nth}] = {fault, bytes};
}

// The request counts stay, so faults injected afterwards still have to use the running numbers.
void TestHttpServer::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

// One gate serves both the /gate route and every Hold fault. It never closes again, so later
// responses pass straight through.
void TestHttpServer::OpenGate() {
  {
    std::lock_guard lock(mutex_);
    gateOpen_ = true;
  }
  wake_.notify_all();
}

std::vector<TestHttpServer::Received> TestHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return received_;
}

// Requests() takes the lock and returns a copy. Locking here as well would deadlock, since the
// mutex is not recursive.
std::vector<TestHttpServer::Received> TestHttpServer::RequestsFor(const std::string& path) const {
  std::vector<Received> out;
  for (const Received& r : Requests()) {
    if (r.path == path) out.push_back(r);
  }
  return out;
}

std::size_t TestHttpServer::CountFor(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const Received& r : received_) n += r.path == path ? 1 : 0;
  return n;
}

// Counts Hold faults only; the /gate route waits through WaitFor, which leaves this number alone.
int TestHttpServer::HeldNow() const {
  std::lock_guard lock(mutex_);
  return held_;
}

int TestHttpServer::MostHeld() const {
  std::lock_guard lock(mutex_);
  return mostHeld_;
}

// The entry is built without the lock; appending and counting then happen under one lock, so the
// numbers follow the order of the entries.
int TestHttpServer::Record(const httplib::Request& req) {
  Received r;
  r.method = req.method;
  r.path = req.path;
  // The path has no query in it, so the raw text comes from the target: "/echo?a=%20" is stored as
  // "a=%20", not decoded.
  const std::size_t question = req.target.find('?');
  if (question != std::string::npos) r.query = req.target.substr(question + 1);
  r.range = req.get_header_value("Range");
  r.params.insert(req.params.begin(), req.params.end());
  for (const auto& [key, value] : req.headers) r.headers.emplace_back(key, value);
  r.body = req.body;
  // Compares only the start of the value, so a suffix such as "; charset=UTF-8" is accepted.
  if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
    r.form = DecodeForm(req.body);
  }
  std::lock_guard lock(mutex_);
  received_.push_back(std::move(r));
  // A new path starts at 0 and so returns 1. The key leaves out the query: "/a?x=1" and "/a?x=2"
  // share one count.
  return ++counts_[req.path];
}

// wait_for returns the predicate's final value, true when stopping, hence the negation. A wake-up
// from OpenGate does not cut the pause short, because the predicate is still false.
bool TestHttpServer::Pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, duration, [&] { return stopping_; });
}

// The maximum is raised before the wait, so a response that finds the gate already open still
// counts as one. Once the server is stopping the result is false, even with the gate open.
bool TestHttpServer::WaitAtGate() {
  std::unique_lock lock(mutex_);
  ++held_;
  mostHeld_ = std::max(mostHeld_, held_);
  wake_.wait(lock, [this] { return stopping_ || gateOpen_; });
  --held_;
  return !stopping_;
}

// Tries every descriptor number of the process, as the request gives only ports. Both ports are
// compared in order, so a client in the same process is not hit: with server port 5000 and client
// port 40000, the client's own socket has 40000 as its local port.
void TestHttpServer::DropConnection(const httplib::Request& req) const {
  const int localPort = req.local_port > 0 ? req.local_port : port_;
  const long maxFd = sysconf(_SC_OPEN_MAX);
  for (int fd = 0; fd < (maxFd > 0 ? maxFd : 1024); ++fd) {
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET) continue;
    // getsockname overwrote the length, so it is set again for the next call.
    length = sizeof peer;
    // The listening socket has the same local port but no peer, so it is skipped here.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
    if (ntohs(local.sin_port) == localPort && ntohs(peer.sin_port) == req.remote_port) {
      const linger reset{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      // Only shut down, not closed: the library still owns the descriptor, and its number could be
      // reused under it.
      shutdown(fd, SHUT_RDWR);
      return;
    }
  }
  throw std::logic_error("the test server cannot find the socket of the connection to drop");
}

// Recording comes before the handler, so a request that is dropped or stalls still shows up in
// Requests().
void TestHttpServer::Route(const std::string& pattern, httplib::Server::Handler handler) {
  auto recorded = [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
    Record(req);
    handler(req, res);
  };
  server_.Get(pattern, recorded);
  server_.Post(pattern, recorded);
}

// The library tries handlers in the order they were registered, so the catch-all has to stay last.
// Content providers are called again and again, with `offset` being the bytes sent so far, until
// the length is reached, done() is called or they return false.
void TestHttpServer::AddRoutes() {
  using httplib::DataSink;
  using httplib::Request;
  using httplib::Response;
  // An ordinary SetBody answer, so a test can replace it.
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
      // /redirect/2 leads to /redirect/1 and then /redirect/0, so n is the number of redirects
      // followed.
      res.set_redirect("/redirect/" + std::to_string(n - 1));
    }
  });
  Route(R"(/delay/(\d+))", [this](const Request& req, Response& res) {
    if (Pause(std::chrono::milliseconds(std::stoi(req.matches[1])))) res.set_content("delayed", "text/plain");
  });
  Route("/stall", [this](const Request&, Response& res) {
    // The predicate never holds, so only Stop ends this wait.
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
      // The first byte goes out at once and each later one after a pause: 3 bytes at 100 ms take
      // about 200 ms.
      if (offset != 0 && !Pause(interval)) return false;
      sink.write("x", 1);
      return true;
    });
  });
  Route(R"(/chunked/(\d+))", [](const Request& req, Response& res) {
    const std::size_t length = std::stoul(req.matches[1]);
    res.set_chunked_content_provider("text/plain", [length](std::size_t offset, DataSink& sink) {
      if (offset >= length) {
        sink.done();
        return true;
      }
      // A length of 5000 goes out as 4096 and then 904 bytes; the next call finds the offset at
      // 5000 and finishes.
      const std::string piece(std::min(CHUNK, length - offset), 'x');
      sink.write(piece.data(), piece.size());
      return true;
    });
  });
  Route("/endless", [this](const Request&, Response& res) {
    res.set_chunked_content_provider("text/plain", [this](std::size_t, DataSink& sink) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
      }
      const std::string piece(CHUNK, 'x');
      // A failed write means the client has gone, and returning it ends the response.
      return sink.write(piece.data(), piece.size());
    });
  });
  Route("/gate", [this](const Request&, Response& res) {
    res.set_content_provider(10, "text/plain", [this](std::size_t offset, std::size_t, DataSink& sink) {
      if (offset == 0) {
        sink.write("01234", 5);
        return true;
      }
      // Reached at offset 5, after the first half was sent.
      if (!WaitFor([this] { return gateOpen_; })) return false;
      sink.write("56789", 5);
      return true;
    });
  });
  // The catch-all records itself: a folder file's faults need the request's number.
  auto rest = [this](const Request& req, Response& res) {
    const int n = Record(req);
    {
      // Held while the answer is copied, as SetBody may replace it from another thread. The scope
      // must close before ServeFile, which takes the same mutex.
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

// A rule for the exact number wins over the one for every request: with rules for 0 and 2, request
// 2 gets its own, and 1 and 3 get the general one. Rules are not used up.
std::optional<TestHttpServer::Rule> TestHttpServer::RuleFor(const std::string& path, int n) {
  std::lock_guard lock(mutex_);
  for (const int key : {n, 0}) {
    const auto it = faults_.find({path, key});
    if (it != faults_.end()) return it->second;
  }
  return std::nullopt;
}

// The quotes are part of an ETag's syntax. Size and hash are in hex, so a 10-byte file's tag
// starts with "a-".
std::string TestHttpServer::EtagOf(const std::string& bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "\"%zx-%zx\"", bytes.size(), std::hash<std::string>{}(bytes));
  return text;
}

void TestHttpServer::SendValidators(bool on) {
  std::lock_guard lock(mutex_);
  validators_ = on;
}

// Faults that replace the whole answer come before the file is read, so they also work for a path
// with no file. The later ones shape the file's bytes, after any range was applied.
void TestHttpServer::ServeFile(const httplib::Request& req, httplib::Response& res, int n) {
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
  // Decided ahead of the range handling, so a Range header has no effect on this fault.
  if (rule && rule->fault == Fault::EndlessChunked) {
    res.status = 200;
    res.set_chunked_content_provider("application/octet-stream", [this, file](std::size_t offset, httplib::DataSink& sink) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
      }
      // A 5000-byte file gives 4096 bytes, then its last 904, then full pieces of 'x'.
      const std::string piece = offset < file.size() ? file.substr(offset, CHUNK) : std::string(CHUNK, 'x');
      return sink.write(piece.data(), piece.size());
    });
    return;
  }
  // The range may narrow `body`, while `file` stays whole because Content-Range needs the total
  // size.
  std::string body = file;
  res.status = 200;
  bool rangeApplies = !range.empty();
  bool validators = false;
  {
    std::lock_guard lock(mutex_);
    validators = validators_;
  }
  if (validators) {
    const std::string etag = EtagOf(file);
    res.set_header("ETag", etag);
    // If-Range: a range of the object named, or the whole file when the object changed.
    const std::string ifRange = req.get_header_value("If-Range");
    // The comparison is on the exact text, so an If-Range holding a date also counts as a
    // different object and gets the whole file.
    if (!ifRange.empty() && ifRange != etag && !(rule && rule->fault == Fault::IgnoreIfRange)) rangeApplies = false;
  }
  if (rangeApplies && !(rule && rule->fault == Fault::IgnoreRange) && !file.empty()) {
    // For a 10-byte file, "bytes=2-4" gives 206 with "bytes 2-4/10" and three bytes. A kind that
    // is neither unsatisfiable nor a part leaves the whole file with 200.
    const ByteRange part = ByteRange::Parse(range, file.size());
    if (part.kind() == ByteRange::Kind::kUnsatisfiable) {
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(file.size()));
      return;
    }
    if (part.kind() == ByteRange::Kind::kPart) {
      res.status = 206;
      res.set_header("Content-Range", "bytes " + std::to_string(part.first()) + "-" + std::to_string(part.last()) +
                                          "/" + std::to_string(file.size()));
      body = file.substr(part.first(), part.length());
    }
  }
  if (rule && rule->fault == Fault::RangeFromZero && !range.empty()) {
    res.status = 206;
    res.set_header("Content-Range", "bytes 0-" + std::to_string(file.size() - 1) + "/" + std::to_string(file.size()));
    res.set_content(file, "application/octet-stream");
    return;
  }
  // These two faults have already had their effect above, so the body goes out normally.
  if (!rule || rule->fault == Fault::IgnoreRange || rule->fault == Fault::IgnoreIfRange) {
    res.set_content(body, "application/octet-stream");
    return;
  }
  // The announced length is that of the cut body, so the client sees nothing missing: with bytes =
  // 4, a 10-byte file arrives as a complete 4-byte response.
  if (rule->fault == Fault::ShortBody) {
    res.set_content(body.substr(0, std::min(rule->bytes, body.size())), "application/octet-stream");
    return;
  }
  const Rule r = *rule;
  // The provider runs after this function has returned, so it must own the bytes; sharing them
  // spares a copy whenever the provider is copied.
  auto shared = std::make_shared<std::string>(std::move(body));
  res.set_content_provider(shared->size(), "application/octet-stream",
                           [this, r, shared](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                             return Provide(r, *shared, offset, sink);
                           });
}

// Sends one piece per call. With bytes = 5000 and a 10000-byte body, the pieces end at 4096 and
// 5000, then the fault acts; after a Hold they go on to 9096 and 10000.
bool TestHttpServer::Provide(const Rule& rule, const std::string& body, std::size_t offset, httplib::DataSink& sink) {
  // Counted in the body as sent, after any range cut. With 0 the fault acts before the first body
  // byte.
  if (offset == rule.bytes) {
    if (rule.fault == Fault::DropAfter) return false;  // the library closes the connection
    if (rule.fault == Fault::Hold && !WaitAtGate()) return false;
  }
  std::size_t end = std::min(body.size(), offset + CHUNK);
  // Ends the piece exactly at the fault's position; otherwise the offset would jump past it and
  // the test above would never match.
  if (offset < rule.bytes) end = std::min(end, rule.bytes);
  if (end > offset) sink.write(body.data() + offset, end - offset);
  return true;
}

}  // namespace test_support
