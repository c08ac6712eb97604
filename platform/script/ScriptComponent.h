#pragma once
#include <memory>
#include <span>
#include <string>

#include "platform/core/Component.h"
#include "platform/script/InheritanceAdapter.h"

struct lua_State;
class ScriptDomain;

// The script component adapter: a host component that carries a script instance and its domain
// and forwards Created, Started, Tick, FixedTick and Destroying to the instance's like-named
// parameterless methods, each looked up once when the instance is set. Messages by name go to the
// instance's method of that name. The instance reaches its object as `self.sceneObject`.
class ScriptComponent : public Component, public IAdapterObject {
  SHELL_OBJECT_TYPE(ScriptComponent)

 public:
  ScriptComponent() = default;
  ~ScriptComponent() override;

  // Takes the instance from the top of the domain's stack (popped).
  void SetInstance(std::shared_ptr<ScriptDomain> domain);
  bool HasInstance() const { return instanceRef_ >= 0; }
  // Pushes the instance (nil when none); the caller's state must be the domain's.
  void PushInstance(lua_State* L) const override;
  ScriptDomain& Domain() const override { return *domain_; }
  // The creation step, run by the component-addition redirection when the object is active.
  void RunCreated() { Created(); }

  bool InvokeByName(const std::string& method, std::span<const Value> args) override;

  // Starts the Lua function at the top of the stack (popped) as a stepped routine on this component.
  RoutineHandle StartScriptRoutine(lua_State* L);

 protected:
  void Created() override;
  void Started() override;
  void Tick() override;
  void FixedTick() override;
  void Destroying() override;

 private:
  void Call(int methodRef);
  void Release();

  std::shared_ptr<ScriptDomain> domain_;
  int instanceRef_ = -1;
  int createdRef_ = -1, startedRef_ = -1, tickRef_ = -1, fixedTickRef_ = -1, destroyingRef_ = -1;
  bool createdRun_ = false;  // the creation step runs once, whoever triggers it first
};
