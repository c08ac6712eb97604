#include "platform/net/IoPool.h"

#include <exception>

#include "platform/core/Log.h"

IoPool& IoPool::Instance() {
  static IoPool pool;
  return pool;
}

IoPool::IoPool() : work_(asio::make_work_guard(context_)) {
  for (int i = 0; i < THREADS; ++i) {
    threads_.emplace_back([this] {
      for (;;) {
        try {
          context_.run();
          return;
        } catch (const std::exception& e) {
          // A completion must not take the pool down with it; the pool goes on with the next one.
          Log::Exception(std::string("network completion failed: ") + e.what());
        }
      }
    });
  }
}

IoPool::~IoPool() {
  work_.reset();
  context_.stop();
  for (auto& t : threads_) t.join();
}
