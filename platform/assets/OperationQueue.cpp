#include "platform/assets/OperationQueue.h"

OperationQueue::~OperationQueue() {
  for (const auto& state : finished_) {
    state->Deliver(true);
    state->Abort();  // only drops the callbacks: the result stays as decided
  }
}

void OperationQueue::Finished(std::shared_ptr<AsyncOperationState> state) { finished_.push_back(std::move(state)); }

void OperationQueue::Late(std::shared_ptr<AsyncOperationState> state, AsyncOperationState::Callback callback) {
  late_.emplace_back(std::move(state), std::move(callback));
}

void OperationQueue::Deliver() {
  const auto finished = std::move(finished_);
  finished_.clear();
  const auto late = std::move(late_);
  late_.clear();
  // Every operation of this pass is done before any callback runs, so a callback that looks at
  // another operation of the same phase sees it finished.
  for (const auto& state : finished) state->Deliver(true);
  for (const auto& [state, callback] : late) state->RunCallback(callback);
  for (const auto& state : finished) state->Deliver(false);
}
