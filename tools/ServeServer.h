#pragma once
// The HTTP server behind `shell-tool serve`, on 127.0.0.1 only. Routes:
//   GET  /content/PATH      a file of the content folder; one byte range is answered (206);
//                           paced to Config::rate when it is set
//   GET  /versionlist       the version list file, checked as JSON and scrambled; read again for
//                           every request
//   GET  /center?action=... the central server: platformbox answers the installer address,
//                           MobileData "ok", any other action 400
//   POST /log               the log collector: form fields are printed, the answer is "ok"
// Every request is printed as "METHOD TARGET -> STATUS BYTES" (the target as it came, query
// included), followed by lines about it ("log: ...", "fault: ...", "versionlist: ...").
// Planned faults (FaultPlan) are applied before routing, to any path.
#include <httplib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Mutex.h"
#include "tools/ContentFolder.h"
#include "tools/FaultPlan.h"
#include "tools/RateLimiter.h"
#include "tools/ServeLog.h"

class ServeServer {
 public:
  // Requests one connection may carry before it is closed.
  static constexpr std::size_t KEEP_ALIVE_REQUESTS = 100000;
  // Threads answering requests; each open connection holds one while it is open.
  static constexpr std::size_t SERVE_THREADS = 128;
  struct Config {
    std::optional<ContentFolder> content;  // none: /content/ answers 404
    std::string versionList;               // plain JSON file; empty: /versionlist answers 404
    std::string installer;                 // empty: the default address on the bound port
    FaultPlan faults;
    std::uint64_t rate = 0;  // bytes a second for all /content/ answers together; 0: unpaced
  };

  ServeServer(Config config, ServeLog& log);
  ServeServer(const ServeServer&) = delete;
  ServeServer& operator=(const ServeServer&) = delete;

  // Binds 127.0.0.1:port, any free port for 0. The bound port, or -1 when it cannot bind.
  int Bind(int port);
  // Serves until Stop(); false when the server could not run. Blocks.
  bool Listen();
  bool IsRunning() const { return server_.is_running(); }
  // Any thread; only takes effect once IsRunning().
  void Stop() { server_.stop(); }

  // The address platformbox answers; known once bound.
  const std::string& installer() const { return installer_; }

 private:
  using HandlerResponse = httplib::Server::HandlerResponse;

  void AddRoutes();
  HandlerResponse BeforeRouting(const httplib::Request& req, httplib::Response& res);
  void LogRequest(const httplib::Request& req, const httplib::Response& res);
  void ServeContent(const httplib::Request& req, httplib::Response& res);
  void ServeVersionList(httplib::Response& res);
  void ServeCenter(const httplib::Request& req, httplib::Response& res);
  void CollectLog(const httplib::Request& req, httplib::Response& res);
  void DropConnection(const httplib::Request& req) const;

  httplib::Server server_;
  Config config_;
  ServeLog& log_;
  Mutex faultsMutex_;
  FaultPlan faults_ GUARDED_BY(faultsMutex_);  // config_.faults, counting requests of every connection
  std::unique_ptr<RateLimiter> limiter_;  // set when config_.rate is
  int port_ = -1;
  std::string installer_;
};
