#pragma once
// Turns decided asset operations into done ones in the Completions phase, and runs the
// callbacks attached after an operation was done. Owned by the asset service; operation states
// hold it weakly, so a state that outlives the service reaches nothing.
#include <memory>
#include <utility>
#include <vector>

#include "platform/assets/AsyncOperationState.h"

class OperationQueue {
 public:
  OperationQueue() = default;
  // Operations still waiting become done without running callbacks.
  ~OperationQueue();
  OperationQueue(const OperationQueue&) = delete;
  OperationQueue& operator=(const OperationQueue&) = delete;

  void Finished(std::shared_ptr<AsyncOperationState> state);
  void Late(std::shared_ptr<AsyncOperationState> state, AsyncOperationState::Callback callback);

  // Delivers what was queued before this call; what callbacks queue waits for the next call.
  void Deliver();

 private:
  std::vector<std::shared_ptr<AsyncOperationState>> finished_;
  std::vector<std::pair<std::shared_ptr<AsyncOperationState>, AsyncOperationState::Callback>> late_;
};
