#pragma once
// Script asynchronous state machines as host ones, driven by StateMachineRunner: MoveNext() and
// SetStateMachine(stateMachine) forward to the script class (nothing when it lacks them).
#include "platform/script/OverrideRecord.h"
#include "script/adapters/AdaptedTypes.h"
#include "script/adapters/ComparerAdapters.h"

class IAsyncStateMachineAdapterObject final : public IAsyncStateMachine, public InstanceLink {
 public:
  IAsyncStateMachineAdapterObject() = default;
  explicit IAsyncStateMachineAdapterObject(ScriptDomain& domain) : InstanceLink(domain) {}
  void MoveNext() override;
  void SetStateMachine(const std::shared_ptr<IAsyncStateMachine>& stateMachine) override;
  std::string ToString() const { return script_host::AdapterText(*this); }
};

class IAsyncStateMachineAdapter final : public InterfaceAdapterOf<IAsyncStateMachine, IAsyncStateMachineAdapterObject> {
 public:
  IAsyncStateMachineAdapter() : InterfaceAdapterOf("IAsyncStateMachineAdapter", "IAsyncStateMachineAdapter.Adapter") {}
};
