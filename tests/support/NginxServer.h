#pragma once
// nginx serving a folder on 127.0.0.1, for the suites where static hosting is the point: a
// generated configuration on a free loopback port, run as a child in the foreground (no daemon,
// no master process) and stopped when this object goes. Needs the nginx binary (/usr/sbin/nginx).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/core/UniqueFd.h"

extern char** environ;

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

  int Port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // The access log: one line per request with its Range header.
  std::string AccessLog() const {
    std::ifstream in(scratch_ / "ranges.log", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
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
        << "  log_format ranges '$request $status $http_range';\n  access_log " << s << "/ranges.log ranges;\n"
        << "  client_body_temp_path " << s << "/body;\n  proxy_temp_path " << s << "/proxy;\n"
        << "  fastcgi_temp_path " << s << "/fastcgi;\n  uwsgi_temp_path " << s << "/uwsgi;\n"
        << "  scgi_temp_path " << s << "/scgi;\n  types { application/zip zip; application/json json; }\n"
        << "  default_type application/octet-stream;\n  sendfile on;\n"
        << "  server {\n    listen 127.0.0.1:" << port_ << " reuseport;\n    root " << root_.string() << ";\n";
    if (options_.rateLimit > 0) out << "    limit_rate " << options_.rateLimit << ";\n";
    out << "  }\n}\n";
  }

  void Start() {
    std::vector<std::string> args{"/usr/sbin/nginx", "-p", scratch_.string(), "-e", (scratch_ / "error.log").string(),
                                  "-c", (scratch_ / "nginx.conf").string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (scratch_ / "stderr.log").string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start nginx");
    // Ready once the port takes connections; bounded, and a server that exited is an error.
    for (int i = 0; i < 500; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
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
  pid_t pid_ = 0;
};

}  // namespace test_support
