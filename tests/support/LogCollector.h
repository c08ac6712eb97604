/*
 * Runs an HTTP server on its own thread and keeps what clients post to /log for the test to read.
 * Handlers run on pool threads, so forms and content types are stored and copied out under one
 * mutex, while the in-flight counters are atomics. The constructor returns only once the server is
 * running, so Url can be used at once.
 */
#pragma once
// A log collector on 127.0.0.1: records every form posted to it, in the order the fields came,
// and how many requests it was serving at once at most. It can answer with any status and take
// its time over each answer.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/web/UrlEncoding.h"
#include "tests/support/TestHttpServer.h"

class LogCollector {
 public:
  using Form = std::vector<std::pair<std::string, std::string>>;

  explicit LogCollector(int status = 200, int delayMs = 0) : status_(status), delayMs_(delayMs) {
    // The server owns the pool. Its 32 workers are also the ceiling of what MaxInFlight can
    // report.
    server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server_.set_keep_alive_timeout(1);
    server_.Post("/log", [this](const httplib::Request& req, httplib::Response& res) {
      const int now = ++inFlight_;
      int seen = maxInFlight_.load();
      // Raises the maximum without a lock. A failed exchange reloads seen: with now 3 and seen 2,
      // another thread storing 4 makes seen 4 and ends the loop.
      while (now > seen && !maxInFlight_.compare_exchange_weak(seen, now)) {
      }
      if (delayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));  // a slow collector
      {
        // The form is stored before the answer goes out, so a client that has its answer finds its
        // form counted.
        std::lock_guard lock(mutex_);
        forms_.push_back(Parse(req.body));
        contentTypes_.push_back(req.get_header_value("Content-Type"));
      }
      --inFlight_;
      res.status = status_;
      res.set_content(status_ < 400 ? "ok" : "collector failure", "text/plain");
    });
    // The system picks a free port, so collectors can run side by side.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the collector cannot bind a port on 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~LogCollector() {
    server_.stop();
    thread_.join();
  }
  LogCollector(const LogCollector&) = delete;
  LogCollector& operator=(const LogCollector&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/log"; }
  std::vector<Form> Forms() const {
    std::lock_guard lock(mutex_);
    return forms_;
  }
  std::vector<std::string> ContentTypes() const {
    std::lock_guard lock(mutex_);
    return contentTypes_;
  }
  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return forms_.size();
  }
  int MaxInFlight() const { return maxInFlight_.load(); }

  static std::string Field(const Form& form, const std::string& name) {
    // The first field of that name wins when a form repeats one.
    for (const auto& [key, value] : form) {
      if (key == name) return value;
    }
    return "<absent>";
  }
  static std::vector<std::string> Names(const Form& form) {
    std::vector<std::string> names;
    for (const auto& field : form) names.push_back(field.first);
    return names;
  }

 private:
  static Form Parse(const std::string& body) { return DecodeForm(body); }

  const int status_;
  const int delayMs_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<int> inFlight_{0};
  std::atomic<int> maxInFlight_{0};
  mutable std::mutex mutex_;
  std::vector<Form> forms_;
  std::vector<std::string> contentTypes_;
};
