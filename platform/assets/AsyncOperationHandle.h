#pragma once
// A cheap shared handle on one asset operation: copies see the same operation, and a routine can
// `co_await` it (IsDone). Frame thread only.
//
// Operations become done only in the Completions phase, where their callbacks run. Nothing is
// released automatically: an operation and its result live until Release() or until the last
// handle (and the work, while it runs) lets go of it.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/assets/AsyncOperationState.h"
#include "platform/assets/DownloadStatus.h"

template <class T>
class AsyncOperationHandle {
 public:
  using State = TypedOperationState<T>;

  // An empty handle: not valid, done, Failed.
  AsyncOperationHandle() = default;
  explicit AsyncOperationHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // Names an operation that has not been released.
  bool IsValid() const { return state_ && !state_->IsReleased(); }
  bool IsDone() const { return !state_ || state_->IsDone(); }
  AsyncOperationStatus Status() const { return state_ ? state_->Status() : AsyncOperationStatus::Failed; }
  // The result once succeeded; a default T otherwise (also after Release).
  const T& Result() const {
    static const T none{};
    return state_ && state_->Status() == AsyncOperationStatus::Succeeded ? state_->result : none;
  }
  // The failure text; empty unless failed.
  const std::string& OperationException() const {
    static const std::string empty = "empty operation handle";
    return state_ ? state_->Error() : empty;
  }
  DownloadStatus GetDownloadStatus() const {
    if (state_) return state_->Progress();
    DownloadStatus none;
    none.IsDone = true;
    none.Failure = OperationException();
    return none;
  }

  // Runs in a Completions phase once the operation is done, callbacks in the order attached;
  // attached to a done operation, it runs in the next Completions phase. An exception from it is
  // logged. std::invalid_argument for an empty callback, std::logic_error on an empty handle.
  void Completed(std::function<void(const AsyncOperationHandle&)> callback) const {
    if (!callback) throw std::invalid_argument("an operation callback must not be empty");
    if (!state_) throw std::logic_error("Completed on an empty operation handle");
    state_->AddCallback([callback = std::move(callback)](const std::shared_ptr<AsyncOperationState>& state) {
      callback(AsyncOperationHandle(std::static_pointer_cast<State>(state)));
    });
  }

  // Cancels an operation still in flight (its transfers stop; partial downloads stay for a later
  // resume), drops its callbacks and result. Idempotent; every copy sees it.
  void Release() const {
    if (state_) state_->Release();
  }

 private:
  std::shared_ptr<State> state_;
};
