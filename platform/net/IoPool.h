#pragma once
// The small pool of threads that runs the game connection's connect and read completions. Created
// on first use and stopped when the process ends (a function-local static, so it goes before the
// longer-lived statics its handlers touch). Handlers still queued then are destroyed, not run.
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <thread>
#include <vector>

class IoPool {
 public:
  static constexpr int THREADS = 2;
  static IoPool& Instance();

  asio::io_context& Context() { return context_; }

  IoPool(const IoPool&) = delete;
  IoPool& operator=(const IoPool&) = delete;
  ~IoPool();

 private:
  IoPool();
  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::vector<std::thread> threads_;
};
