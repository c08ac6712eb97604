#pragma once
// nginx serving a folder on 127.0.0.1, for the suites where static hosting is the point: a
// generated configuration on a free loopback port, run as a child in the foreground (no daemon,
// no master process) and stopped when this object goes. The server block includes the content
// hosting configuration operators are given (content/hosting/nginx-content.conf: cache headers,
// validators), so the suites meet what a content host sends. Needs the nginx binary
// (/usr/sbin/nginx) and SHELL_SOURCE_DIR (the build defines it).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/core/ChildProcess.h"
#include "platform/core/UniqueFd.h"

namespace test_support {

class NginxServer {
 public:
  struct Options {
    // Bytes a second per connection (nginx's limit_rate); 0 = as fast as it goes.
    std::size_t rateLimit = 0;
    // 0 = pick a free port; a given port lets a restarted server keep the addresses clients know.
    int port = 0;
  };

  NginxServer(std::filesystem::path root, std::filesystem::path scratch, Options options)
      : root_(std::move(root)), scratch_(std::move(scratch)), options_(options) {
    std::filesystem::create_directories(scratch_);
    port_ = options_.port != 0 ? options_.port : FreePort();
    WriteConfig();
    Start();
  }
  NginxServer(std::filesystem::path root, std::filesystem::path scratch)
      : NginxServer(std::move(root), std::move(scratch), Options{}) {}
  ~NginxServer() { Stop(); }
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  static std::filesystem::path ContentHostingConfig() {
    return std::filesystem::path(SHELL_SOURCE_DIR) / "content" / "hosting" / "nginx-content.conf";
  }

  int Port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // The access log: one line per request with its status, its Range header and the validators and
  // cache control it sent ("-" for none).
  std::string AccessLog() const {
    std::ifstream in(scratch_ / "ranges.log", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The access log from byte `from` on, once it holds at least `lines` lines: nginx writes a
  // request's line after its response, so a client can be done before the line is there.
  // Bounded (5 s); whatever is there then is returned.
  std::string AccessLogSince(std::size_t from, std::size_t lines) const {
    std::string fresh;
    for (int i = 0; i < 5000; ++i) {
      const std::string log = AccessLog();
      fresh = from < log.size() ? log.substr(from) : std::string();
      if (static_cast<std::size_t>(std::count(fresh.begin(), fresh.end(), '\n')) >= lines) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return fresh;
  }

  void Stop() {
    if (nginx_) nginx_->StopWith(SIGTERM);
    nginx_.reset();
  }

 private:
  static int FreePort() {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no free loopback port");
    }
    return ntohs(address.sin_port);
  }

  void WriteConfig() {
    const std::string s = scratch_.string();
    std::ofstream out(scratch_ / "nginx.conf");
    out << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << s << "/nginx.pid;\n"
        << "error_log " << s << "/error.log;\nevents { worker_connections 256; }\n"
        << "http {\n"
        << "  log_format ranges '$request $status $http_range if-range=$http_if_range if-none-match=$http_if_none_match "
           "if-modified-since=$http_if_modified_since cache-control=$http_cache_control';\n"
        << "  access_log " << s << "/ranges.log ranges;\n"
        << "  client_body_temp_path " << s << "/body;\n  proxy_temp_path " << s << "/proxy;\n"
        << "  fastcgi_temp_path " << s << "/fastcgi;\n  uwsgi_temp_path " << s << "/uwsgi;\n"
        << "  scgi_temp_path " << s << "/scgi;\n  types { application/zip zip; application/json json; }\n"
        << "  default_type application/octet-stream;\n  sendfile on;\n"
        << "  server {\n    listen 127.0.0.1:" << port_ << " reuseport;\n    root " << root_.string() << ";\n";
    if (options_.rateLimit > 0) out << "    limit_rate " << options_.rateLimit << ";\n";
    out << "    include " << ContentHostingConfig().string() << ";\n";
    out << "  }\n}\n";
  }

  void Start() {
    const std::string log = (scratch_ / "stderr.log").string();
    ChildProcess::Options options;
    options.streams[1] = ChildProcess::Stream::AppendTo(log);
    options.streams[2] = ChildProcess::Stream::AppendTo(log);
    nginx_.emplace(std::vector<std::string>{"/usr/sbin/nginx", "-p", scratch_.string(), "-e",
                                            (scratch_ / "error.log").string(), "-c", (scratch_ / "nginx.conf").string()},
                   options);
    // Ready once the port takes connections; bounded, and a server that exited is an error.
    for (int i = 0; i < 500; ++i) {
      if (!nginx_->Running()) {
        nginx_.reset();
        throw std::runtime_error("nginx exited at start; see " + log);
      }
      UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<std::uint16_t>(port_));
      if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("nginx did not take connections on port " + std::to_string(port_));
  }

  std::filesystem::path root_;
  std::filesystem::path scratch_;
  Options options_;
  int port_ = 0;
  std::optional<ChildProcess> nginx_;
};

}  // namespace test_support
