/*
 * Lets the host drive a script state machine: both methods run their script counterparts through
 * shared records, and do nothing on an object without a linked instance.
 */
#include "script/adapters/IAsyncStateMachineAdapter.h"

namespace {
struct Records {
  OverrideRecord moveNext{"MoveNext"}, setStateMachine{"SetStateMachine"};
};
Records& R() {
  static Records records;
  return records;
}
}  // namespace

void IAsyncStateMachineAdapterObject::MoveNext() {
  if (Linked()) R().moveNext.Call<void>(Domain(), *this);
}

void IAsyncStateMachineAdapterObject::SetStateMachine(const std::shared_ptr<IAsyncStateMachine>& stateMachine) {
  if (Linked()) R().setStateMachine.Call<void>(Domain(), *this, stateMachine);
}
