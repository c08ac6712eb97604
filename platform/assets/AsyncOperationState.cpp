/*
 * Carries one operation from its outcome to the report of it. Succeed and Fail meet in Decide,
 * which stores the outcome, sets finishing_ and hands the state to the queue; Deliver later turns
 * finishing_ into done_ and runs the callbacks, so Status and Error show nothing in between.
 * Release and Abort end an operation from outside instead, and a released state ignores any later
 * outcome.
 */
#include "platform/assets/AsyncOperationState.h"

#include <stdexcept>

#include "platform/assets/OperationQueue.h"
#include "platform/core/Log.h"

const std::string& AsyncOperationState::Error() const {
  static const std::string none;
  return done_ && status_ == AsyncOperationStatus::Failed ? error_ : none;
}

DownloadStatus AsyncOperationState::Progress() const {
  DownloadStatus status;
  status.TotalBytes = total_;
  status.DownloadedBytes = downloaded_;
  status.CompletedBytes = completed_;
  status.IsDone = done_;
  status.Failure = Error();
  return status;
}

void AsyncOperationState::AddCallback(Callback callback) {
  if (!callback) throw std::invalid_argument("an operation callback must not be empty");
  if (released_) return;
  if (!done_) {
    callbacks_.push_back(std::move(callback));
    return;
  }
  // Not run inline even though the operation is done: the queue takes it for a later phase, and
  // once the queue is gone the callback is dropped.
  if (auto queue = queue_.lock()) queue->Late(shared_from_this(), std::move(callback));
}

void AsyncOperationState::Release() {
  if (released_) return;
  released_ = true;
  callbacks_.clear();
  std::function<void()> cancel = std::move(cancel_);
  cancel_ = nullptr;
  if (!done_) {
    done_ = true;
    // An outcome already decided but not yet delivered keeps its status; only undecided work turns
    // into Failed with "released".
    if (!finishing_) {
      status_ = AsyncOperationStatus::Failed;
      error_ = "released";
    }
    finishing_ = false;
  }
  DropResult();
  std::vector<std::shared_ptr<const void>> kept = std::move(kept_);
  kept_.clear();
  // Last: the canceller may drop what keeps this state alive.
  if (cancel) cancel();
}

void AsyncOperationState::SetProgress(std::int64_t downloaded, std::int64_t total, std::int64_t completed) {
  downloaded_ = downloaded;
  completed_ = completed;
  total_ = total;
}

void AsyncOperationState::Succeed() { Decide(AsyncOperationStatus::Succeeded, {}); }

void AsyncOperationState::Fail(std::string error) {
  if (error.empty()) error = "failed";
  Decide(AsyncOperationStatus::Failed, std::move(error));
}

void AsyncOperationState::Decide(AsyncOperationStatus status, std::string error) {
  if (!IsOpen() || released_) return;
  finishing_ = true;
  status_ = status;
  error_ = std::move(error);
  cancel_ = nullptr;
  if (status == AsyncOperationStatus::Failed) DropResult();
  if (auto queue = queue_.lock()) {
    queue->Finished(shared_from_this());
  } else {
    // With no queue left to report through, the state becomes done at once and its callbacks stay
    // unrun.
    Deliver(true);
  }
}

void AsyncOperationState::Deliver(bool quiet) {
  if (released_) return;
  if (finishing_) {
    finishing_ = false;
    done_ = true;
  }
  if (quiet) return;
  // The list is moved to a local because a callback may call Release, which clears callbacks_; the
  // released_ check in the loop then skips the rest.
  std::vector<Callback> callbacks = std::move(callbacks_);
  callbacks_.clear();
  for (const Callback& callback : callbacks) {
    if (released_) break;
    RunCallback(callback);
  }
}

void AsyncOperationState::RunCallback(const Callback& callback) {
  if (released_) return;
  try {
    callback(shared_from_this());
  } catch (const std::exception& e) {
    Log::Exception(e.what(), "in a completion callback of an asset operation");
  }
}

void AsyncOperationState::Abort() {
  callbacks_.clear();
  cancel_ = nullptr;
  if (done_ || finishing_) return;
  done_ = true;
  status_ = AsyncOperationStatus::Failed;
  error_ = "aborted: the asset service was shut down";
  DropResult();
}

