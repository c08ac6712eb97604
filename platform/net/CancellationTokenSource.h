#pragma once
// A cancellation source and the tokens it hands out. Cancelling is sticky and may happen on any
// thread; a token only answers whether it was cancelled.
#include <atomic>
#include <memory>

class CancellationToken {
 public:
  CancellationToken() = default;
  bool IsCancellationRequested() const { return flag_ && flag_->load(std::memory_order_acquire); }

 private:
  friend class CancellationTokenSource;
  explicit CancellationToken(std::shared_ptr<const std::atomic<bool>> flag) : flag_(std::move(flag)) {}
  std::shared_ptr<const std::atomic<bool>> flag_;
};

class CancellationTokenSource {
 public:
  CancellationTokenSource() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
  void Cancel() { flag_->store(true, std::memory_order_release); }
  bool IsCancellationRequested() const { return flag_->load(std::memory_order_acquire); }
  CancellationToken Token() const { return CancellationToken(flag_); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};
