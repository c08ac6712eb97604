#pragma once
// The untyped part of one asset operation, shared by its handles, the work that produces it and,
// between its end and the Completions phase that reports it, the operation queue.
//
// Frame thread only. An operation's result is decided by Succeed or Fail; it becomes done (and
// its callbacks run) in the next Completions phase, delivered by the OperationQueue.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/DownloadStatus.h"

class OperationQueue;

class AsyncOperationState : public std::enable_shared_from_this<AsyncOperationState> {
 public:
  using Callback = std::function<void(const std::shared_ptr<AsyncOperationState>&)>;

  explicit AsyncOperationState(std::weak_ptr<OperationQueue> queue) : queue_(std::move(queue)) {}
  virtual ~AsyncOperationState() = default;
  AsyncOperationState(const AsyncOperationState&) = delete;
  AsyncOperationState& operator=(const AsyncOperationState&) = delete;

  bool IsDone() const { return done_; }
  bool IsReleased() const { return released_; }
  // None until done.
  AsyncOperationStatus Status() const { return done_ ? status_ : AsyncOperationStatus::None; }
  // Empty unless done and failed.
  const std::string& Error() const;
  DownloadStatus Progress() const;

  // Runs in a Completions phase once done; attached after that, in the next one. Never after
  // Release, nor once the asset service is gone.
  void AddCallback(Callback callback);
  // Cancels the work when it is still running (it ends Failed, "released"), drops callbacks and
  // the result. Idempotent.
  void Release();

  // The work's side.
  void SetProgress(std::int64_t downloaded, std::int64_t total, std::int64_t completed = 0);
  // Called once by Release while the operation runs; the work stops there.
  void SetCanceller(std::function<void()> cancel) { cancel_ = std::move(cancel); }
  // Keeps `holder` alive until the operation is released (work that has ended may still matter to
  // the operations started after it while its handle is held).
  void KeepUntilRelease(std::shared_ptr<const void> holder) { kept_.push_back(std::move(holder)); }
  // Whether the result is still open (not decided, not released): work that ends checks this.
  bool IsOpen() const { return !finishing_ && !done_; }
  // Decides the result (a typed state stores its value first). Ignored once decided or released.
  void Succeed();
  void Fail(std::string error);

  // The queue's side: becomes done and runs the callbacks (quiet: without running them).
  void Deliver(bool quiet);
  void RunCallback(const Callback& callback);
  // The service is going away with the work unfinished.
  void Abort();

 protected:
  virtual void DropResult() = 0;

 private:
  void Decide(AsyncOperationStatus status, std::string error);

  std::weak_ptr<OperationQueue> queue_;
  bool done_ = false;
  bool finishing_ = false;
  bool released_ = false;
  AsyncOperationStatus status_ = AsyncOperationStatus::None;
  std::string error_;
  std::int64_t downloaded_ = 0;
  std::int64_t total_ = 0;
  std::int64_t completed_ = 0;
  std::vector<Callback> callbacks_;
  std::function<void()> cancel_;
  std::vector<std::shared_ptr<const void>> kept_;
};

// The state of an operation that yields a T.
template <class T>
class TypedOperationState : public AsyncOperationState {
 public:
  using AsyncOperationState::AsyncOperationState;
  T result{};

 protected:
  void DropResult() override { result = T{}; }
};
