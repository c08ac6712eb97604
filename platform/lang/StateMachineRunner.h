#pragma once
// Runs an asynchronous state machine: attaches it, advances it once at once and then once per
// frame until it completes (SetResult), fails (SetException, or its advance raises) or the runner
// goes away. The machine is told which runner drives it through SetStateMachine's argument.
#include <memory>
#include <string>

#include "platform/core/Component.h"

class IAsyncStateMachine {
 public:
  virtual ~IAsyncStateMachine() = default;
  virtual void MoveNext() = 0;
  virtual void SetStateMachine(const std::shared_ptr<IAsyncStateMachine>& stateMachine) = 0;
};

class StateMachineRunner : public Component {
  SHELL_OBJECT_TYPE(StateMachineRunner)

 public:
  enum class State { Idle, Running, Completed, Faulted };

  // Starts `machine` (replacing a running one, which is dropped unfinished).
  void Run(std::shared_ptr<IAsyncStateMachine> machine);
  void SetResult();
  void SetException(const std::string& message);

  State state() const { return state_; }
  bool IsCompleted() const { return state_ == State::Completed || state_ == State::Faulted; }
  int Steps() const { return steps_; }
  const std::string& Error() const { return error_; }

 protected:
  void Tick() override;
  void Destroying() override { machine_.reset(); }

 private:
  void Advance();

  std::shared_ptr<IAsyncStateMachine> machine_;  // frame thread
  State state_ = State::Idle;
  int steps_ = 0;
  std::string error_;
};
