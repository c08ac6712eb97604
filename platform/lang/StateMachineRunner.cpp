/*
 * Drives one asynchronous state machine to its end. Run attaches it and advances it at once, Tick
 * advances it again while the state is Running, and SetResult or SetException closes the run and
 * drops the machine.
 */
#include "platform/lang/StateMachineRunner.h"

#include <exception>

#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& StateMachineRunner::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<StateMachineRunner, Component>("StateMachineRunner").Done();
  return type;
}

void StateMachineRunner::Run(std::shared_ptr<IAsyncStateMachine> machine) {
  machine_ = std::move(machine);
  steps_ = 0;
  error_.clear();
  if (!machine_) {
    state_ = State::Idle;
    return;
  }
  state_ = State::Running;
  // Held for the calls: the machine may start another run from inside them.
  const std::shared_ptr<IAsyncStateMachine> current = machine_;
  try {
    current->SetStateMachine(current);
  } catch (const std::exception& e) {
    SetException(e.what());
    return;
  }
  // Does nothing when SetStateMachine has already ended the run, since machine_ is then null.
  Advance();
}

void StateMachineRunner::SetResult() {
  // Ignored unless running, so the first outcome stands and a late SetException cannot overwrite
  // it.
  if (state_ != State::Running) return;
  state_ = State::Completed;
  machine_.reset();
}

void StateMachineRunner::SetException(const std::string& message) {
  if (state_ != State::Running) return;
  state_ = State::Faulted;
  error_ = message;
  machine_.reset();
  Log::Error("state machine failed: " + message);
}

void StateMachineRunner::Tick() {
  if (state_ == State::Running) Advance();
}

void StateMachineRunner::Advance() {
  // Keeps the machine alive while MoveNext runs, since a SetResult from inside it resets machine_.
  const std::shared_ptr<IAsyncStateMachine> current = machine_;
  if (!current) return;
  ++steps_;
  try {
    // If this throws after the machine was finished or replaced, the handler's comparison fails
    // and the newer run is not faulted.
    current->MoveNext();
  } catch (const std::exception& e) {
    // A failed advance ends the run like SetException; the next frame does not retry it.
    if (machine_ == current) SetException(e.what());
  }
}
