#include "tools/ServeServer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "flow/Encryption.h"
#include "platform/core/Errors.h"
#include "platform/core/JsonValue.h"
#include "platform/core/Result.h"
#include "platform/core/TextUnits.h"
#include "platform/web/ByteRange.h"
#include "platform/web/UrlEncoding.h"
#include "platform/web/WebService.h"
#include "tools/CipherCharacters.h"
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include "platform/core/FileIo.h"
#include "platform/core/UniqueFd.h"

namespace {

constexpr std::string_view CONTENT_PREFIX = "/content/";
constexpr const char* TEXT = "text/plain; charset=utf-8";
constexpr const char* BINARY = "application/octet-stream";
// Bytes a paced answer sends at a time: small enough for a progress bar to move smoothly.
constexpr std::size_t PACED_CHUNK = 16 * 1024;

// Lines about the request being answered on this thread, printed after its request line. Each
// connection is served by one thread from start to end, and every request that reaches routing
// starts with them cleared, so they never travel to another request.
thread_local std::vector<std::string> t_notes;
thread_local bool t_dropped = false;

void Answer(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text + "\n", TEXT);
}

// The media type of a Content-Type value, lower case, without parameters.
std::string MediaType(std::string_view contentType) {
  std::string_view type = contentType.substr(0, contentType.find(';'));
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  while (!type.empty() && type.front() == ' ') type.remove_prefix(1);
  std::string lower(type);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool IsInteger(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// The whole file, or why it cannot be read.
Result<std::string> ReadFile(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return Failure{std::strerror(errno)};
  std::optional<std::string> data = FileIo::ReadAll(fd.get());
  if (!data) return Failure{std::strerror(errno)};
  return std::move(*data);
}

// Bytes [first, first + length) of the open file as the body, read as the library sends them.
// With a limiter the body goes out in smaller chunks, each once the limiter lets it.
void SendFile(httplib::Response& res, std::shared_ptr<UniqueFd> file, std::uint64_t first,
              std::uint64_t length, RateLimiter* limiter) {
  if (length == 0) {
    // The library takes a content provider of length 0 for one of unknown length.
    res.set_content("", BINARY);
    return;
  }
  res.set_content_provider(
      length, BINARY, [file = std::move(file), first, limiter](std::size_t offset, std::size_t wanted,
                                                               httplib::DataSink& sink) {
        char buffer[1 << 16];
        const std::size_t size = std::min(wanted, limiter != nullptr ? PACED_CHUNK : sizeof buffer);
        ssize_t got = 0;
        do {
          got = ::pread(file->get(), buffer, size, static_cast<off_t>(first + offset));
        } while (got < 0 && errno == EINTR);
        // A file that shrank while being sent, or a read error, ends the connection short of the
        // announced length, so the client cannot take the part for the whole.
        if (got <= 0) return false;
        if (limiter != nullptr) {
          std::this_thread::sleep_until(
              limiter->Reserve(static_cast<std::uint64_t>(got), RateLimiter::Clock::now()));
        }
        return sink.write(buffer, static_cast<std::size_t>(got));
      });
}

// The library listens with a backlog of five: a burst of parallel connects beyond that waits a
// second for the retransmitted SYN. Listening again on the bound socket sets a deeper queue; the
// library keeps its socket to itself, so it is found by its address.
void WidenBacklog(int port) {
  rlimit limit{};
  const int highest = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? static_cast<int>(limit.rlim_cur) : 65536;
  for (int fd = 0; fd < highest; ++fd) {
    int listening = 0;
    socklen_t size = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || listening == 0) continue;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET ||
        ntohs(local.sin_port) != port) {
      continue;
    }
    ::listen(fd, SOMAXCONN);
  }
}

}  // namespace

ServeServer::ServeServer(Config config, ServeLog& log) : config_(std::move(config)), log_(log), faults_(config_.faults) {
  if (config_.rate > 0) limiter_ = std::make_unique<RateLimiter>(config_.rate);
  // Built once here: Encryption builds its tables on first use without a lock, and requests are
  // answered on several threads.
  Encryption::InitConfigEncryptDic();
  // Each connection holds a thread while it is open, idle keep-alive time included: more threads
  // than the client opens connections, with room for a browser or curl beside it.
  server_.new_task_queue = [] {
    return new httplib::ThreadPool(static_cast<std::size_t>(SERVE_THREADS));
  };
  // Stop() waits for idle keep-alive connections to time out; keep that short.
  server_.set_keep_alive_timeout(1);
  // The library closes a connection after five requests by default: every client would then pay a
  // new connection per five bundles.
  server_.set_keep_alive_max_count(KEEP_ALIVE_REQUESTS);
  // Headers and body go out in separate writes; without this, Nagle holds the body back until the
  // client acknowledges the headers, which costs every small response a delayed-ACK round.
  server_.set_tcp_nodelay(true);
  // The library's default sets SO_REUSEPORT, with which a second server binds the same port and
  // the kernel splits the connections between the two. SO_REUSEADDR alone still lets a restart
  // bind a port whose old connections linger, but refuses a port another server listens on.
  server_.set_socket_options([](socket_t sock) {
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server_.set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return BeforeRouting(req, res); });
  server_.set_logger(
      [this](const httplib::Request& req, const httplib::Response& res) { LogRequest(req, res); });
  server_.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr exception) {
        std::string what;
        try {
          std::rethrow_exception(exception);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
          what = "an exception of unknown type";
        }
        t_notes.push_back("error: " + what);
        Answer(res, 500, "internal error: " + what);
      });
  AddRoutes();
}

int ServeServer::Bind(int port) {
  if (port == 0) {
    port_ = server_.bind_to_any_port("127.0.0.1");
  } else {
    port_ = server_.bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (port_ < 0) return -1;
  WidenBacklog(port_);
  installer_ = config_.installer.empty()
                   ? "http://127.0.0.1:" + std::to_string(port_) + "/installer/shell-latest.apk"
                   : config_.installer;
  return port_;
}

bool ServeServer::Listen() { return server_.listen_after_bind(); }

void ServeServer::AddRoutes() {
  using httplib::Request;
  using httplib::Response;
  server_.Get(std::string(CONTENT_PREFIX) + ".*",
              [this](const Request& req, Response& res) { ServeContent(req, res); });
  server_.Get("/versionlist", [this](const Request&, Response& res) { ServeVersionList(res); });
  server_.Get("/center", [this](const Request& req, Response& res) { ServeCenter(req, res); });
  server_.Post("/log", [this](const Request& req, Response& res) { CollectLog(req, res); });
}

ServeServer::HandlerResponse ServeServer::BeforeRouting(const httplib::Request& req,
                                                        httplib::Response& res) {
  t_notes.clear();
  t_dropped = false;
  // The library would cut every answer by the Range header, error texts included, and announces a
  // range reaching past the end of a file as it was asked. /content/ answers ranges itself, so
  // the library is left none. The request object is the library's own non-const one.
  const_cast<httplib::Request&>(req).ranges.clear();

  FaultPlan::Request counted;
  {
    MutexLock lock(faultsMutex_);
    counted = faults_.Count(req.path);
  }
  if (!counted.fault) return HandlerResponse::Unhandled;
  const std::string which =
      "request " + std::to_string(counted.number) + " of " + ServeLog::Escape(req.path);
  if (counted.fault->kind == FaultPlan::Fault::Kind::kDrop) {
    DropConnection(req);
    t_dropped = true;
    t_notes.push_back("fault: " + which + " dropped (--drop)");
    return HandlerResponse::Handled;
  }
  const std::string status = std::to_string(counted.fault->status);
  t_notes.push_back("fault: " + which + " answers " + status + " (--fail)");
  Answer(res, counted.fault->status, "injected failure: " + which + " answers " + status);
  return HandlerResponse::Handled;
}

void ServeServer::LogRequest(const httplib::Request& req, const httplib::Response& res) {
  std::string line = req.method + " " + ServeLog::Escape(req.target) + " -> ";
  if (t_dropped) {
    line += "dropped 0";
  } else {
    std::string bytes = "0";
    if (req.method != "HEAD") {
      bytes = res.has_header("Content-Length") ? res.get_header_value("Content-Length")
                                               : std::to_string(res.body.size());
    }
    line += std::to_string(res.status) + " " + bytes;
  }
  std::vector<std::string> lines{std::move(line)};
  lines.insert(lines.end(), t_notes.begin(), t_notes.end());
  log_.Lines(lines);
  t_notes.clear();
  t_dropped = false;
}

void ServeServer::ServeContent(const httplib::Request& req, httplib::Response& res) {
  if (!config_.content) {
    Answer(res, 404, "no content folder is served (start with --content DIR)");
    return;
  }
  const std::string_view relative = std::string_view(req.path).substr(CONTENT_PREFIX.size());
  const ContentFolder::Lookup found = config_.content->Find(relative);
  if (found.outcome == ContentFolder::Outcome::kBadPath) {
    Answer(res, 400, "the path leaves the content folder");
    return;
  }
  if (found.outcome == ContentFolder::Outcome::kNotFound) {
    Answer(res, 404, "not found");
    return;
  }
  auto file = std::make_shared<UniqueFd>(::open(found.file.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!*file || ::fstat(file->get(), &info) != 0) {
    const int error = errno;
    t_notes.push_back("content: " + ServeLog::Escape(found.file.string()) + ": " + std::strerror(error));
    Answer(res, error == EACCES ? 403 : 404, error == EACCES ? "forbidden" : "not found");
    return;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  res.set_header("Accept-Ranges", "bytes");
  const ByteRange range = ByteRange::Parse(req.get_header_value("Range"), size);
  switch (range.kind()) {
    case ByteRange::Kind::kWhole:
      res.status = 200;
      SendFile(res, std::move(file), 0, size, limiter_.get());
      return;
    case ByteRange::Kind::kPart:
      res.status = 206;
      res.set_header("Content-Range", "bytes " + std::to_string(range.first()) + "-" +
                                          std::to_string(range.last()) + "/" + std::to_string(size));
      SendFile(res, std::move(file), range.first(), range.length(), limiter_.get());
      return;
    case ByteRange::Kind::kUnsatisfiable:
      res.set_header("Content-Range", "bytes */" + std::to_string(size));
      Answer(res, 416, "the range starts past the end of the file (" + std::to_string(size) + " bytes)");
      return;
  }
}

void ServeServer::ServeVersionList(httplib::Response& res) {
  const std::string& path = config_.versionList;
  if (path.empty()) {
    Answer(res, 404, "no version list is served (start with --version-list FILE)");
    return;
  }
  const auto refuse = [&res](const std::string& reason) {
    t_notes.push_back("versionlist: " + ServeLog::Escape(reason));
    Answer(res, 500, reason);
  };
  Result<std::string> read = ReadFile(path);
  if (!read) {
    refuse("cannot read the version list " + path + ": " + read.error());
    return;
  }
  const std::string text = std::move(read).value();
  try {
    JsonValue::Parse(text);
  } catch (const FormatError& e) {
    refuse("the version list " + path + " is not valid JSON: " + e.what());
    return;
  }
  if (const auto found = FindCipherCharacter(text)) {
    // A served list that the client would not read as the file.
    char problem[160];
    std::snprintf(problem, sizeof problem,
                  "character U+%04X is one the scrambler writes for '%c'; the client would read it as '%c'",
                  static_cast<unsigned>(found->unit), found->plain, found->plain);
    refuse("the version list " + path + " cannot be scrambled: " + problem);
    return;
  }
  res.set_content(Encryption::EncrypConfig(text), TEXT);
}

void ServeServer::ServeCenter(const httplib::Request& req, httplib::Response& res) {
  const std::string action = req.get_param_value("action");
  if (action == "platformbox") {
    if (!IsInteger(req.get_param_value("pid"))) {
      Answer(res, 400, "platformbox needs pid=N, the platform number");
      return;
    }
    res.set_content(installer_, TEXT);
  } else if (action == "MobileData") {
    res.set_content("ok", TEXT);
  } else if (action.empty()) {
    Answer(res, 400, "no action (the central server answers platformbox and MobileData)");
  } else {
    Answer(res, 400, "unknown action '" + action + "' (the central server answers platformbox and MobileData)");
  }
}

void ServeServer::CollectLog(const httplib::Request& req, httplib::Response& res) {
  if (MediaType(req.get_header_value("Content-Type")) != "application/x-www-form-urlencoded") {
    Answer(res, 415, "the log collector takes application/x-www-form-urlencoded forms");
    return;
  }
  std::string line = "log:";
  const auto fields = DecodeForm(req.body);
  for (const auto& [name, value] : fields) line += " " + ServeLog::Escape(name) + "=" + ServeLog::Escape(value);
  if (fields.empty()) line += " (no fields)";
  t_notes.push_back(std::move(line));
  res.set_content("ok", TEXT);
}

// The library does not hand its handlers the connection's socket, so it is found by its two
// ports among this process's descriptors. Shut down before any byte of the answer, the client sees
// the connection end with no response; linger 0 makes the library's later close a reset.
void ServeServer::DropConnection(const httplib::Request& req) const {
  namespace fs = std::filesystem;
  const int localPort = req.local_port > 0 ? req.local_port : port_;
  std::error_code ec;
  for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    int fd = -1;
    const auto [last, error] = std::from_chars(name.data(), name.data() + name.size(), fd);
    if (error != std::errc() || last != name.data() + name.size()) continue;
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        local.sin_family != AF_INET) {
      continue;
    }
    length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
    if (ntohs(local.sin_port) == localPort && ntohs(peer.sin_port) == req.remote_port) {
      const linger reset{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      ::shutdown(fd, SHUT_RDWR);
      return;
    }
  }
  throw std::runtime_error("cannot find the connection to drop" +
                           (ec ? ": /proc/self/fd: " + ec.message() : std::string()));
}
