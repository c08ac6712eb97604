#include "platform/script/ScriptComponent.h"

#include <lauxlib.h>
#include <lua.h>

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/script/HostObjects.h"
#include "platform/script/LuaStack.h"
#include "platform/script/ScriptDomain.h"
#include "platform/script/ScriptRoutine.h"

const TypeInfo& ScriptComponent::StaticType() {
  static const TypeInfo& type =
      TypeRegistry::Instance().Define<ScriptComponent, Component>("ScriptComponent").Done();
  return type;
}

ScriptComponent::~ScriptComponent() { Release(); }

void ScriptComponent::Release() {
  if (!domain_) return;
  lua_State* L = domain_->Stack();
  for (int* ref : {&instanceRef_, &createdRef_, &startedRef_, &tickRef_, &fixedTickRef_, &destroyingRef_}) {
    if (*ref >= 0) luaL_unref(L, LUA_REGISTRYINDEX, *ref);
    *ref = -1;
  }
}

void ScriptComponent::SetInstance(std::shared_ptr<ScriptDomain> domain) {
  lua_State* L = domain->Stack();
  Release();
  domain_ = std::move(domain);
  LuaStackCheck check(L, -1);
  const int instance = lua_gettop(L);
  // The instance reaches its object and this adapter through fields.
  script_host::PushObject(L, &sceneObject());
  lua_setfield(L, instance, "sceneObject");
  script_host::PushObject(L, this);
  lua_setfield(L, instance, "component");
  lua_pushcfunction(L, ScriptStartRoutineFunction);
  lua_setfield(L, instance, "StartRoutine");
  const auto lookUp = [&](const char* name) {
    lua_getfield(L, instance, name);
    if (lua_isfunction(L, -1) && ScriptDomain::ParameterCount(L, -1) == 0) return luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    return -1;
  };
  createdRef_ = lookUp("Created");
  startedRef_ = lookUp("Started");
  tickRef_ = lookUp("Tick");
  fixedTickRef_ = lookUp("FixedTick");
  destroyingRef_ = lookUp("Destroying");
  instanceRef_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

void ScriptComponent::PushInstance(lua_State* L) const {
  if (instanceRef_ < 0) lua_pushnil(L);
  else lua_rawgeti(L, LUA_REGISTRYINDEX, instanceRef_);
}

void ScriptComponent::Call(int methodRef) {
  if (methodRef < 0 || instanceRef_ < 0) return;
  lua_State* L = domain_->Stack();
  LuaStackCheck check(L);
  luaL_checkstack(L, 3, "script component");
  lua_rawgeti(L, LUA_REGISTRYINDEX, methodRef);
  lua_rawgeti(L, LUA_REGISTRYINDEX, instanceRef_);
  domain_->ProtectedCall(1, 0);
}

void ScriptComponent::Created() {
  if (instanceRef_ < 0 || createdRun_) return;
  // Set before the call, so a Created that throws is not run a second time.
  createdRun_ = true;
  Call(createdRef_);
}
void ScriptComponent::Started() { Call(startedRef_); }
void ScriptComponent::Tick() { Call(tickRef_); }
void ScriptComponent::FixedTick() { Call(fixedTickRef_); }
void ScriptComponent::Destroying() { Call(destroyingRef_); }

bool ScriptComponent::InvokeByName(const std::string& method, std::span<const Value> args) {
  if (instanceRef_ < 0) return false;
  lua_State* L = domain_->Stack();
  LuaStackCheck check(L);
  luaL_checkstack(L, static_cast<int>(args.size()) + 4, "script message");
  lua_rawgeti(L, LUA_REGISTRYINDEX, instanceRef_);
  lua_getfield(L, -1, method.c_str());
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 2);
    return false;
  }
  lua_insert(L, -2);  // function, instance
  for (const Value& v : args) domain_->Push(v);
  domain_->ProtectedCall(static_cast<int>(args.size()) + 1, 0);
  return true;
}

RoutineHandle ScriptComponent::StartScriptRoutine(lua_State* L) {
  if (!domain_ || &ScriptDomain::From(L) != domain_.get()) throw std::logic_error("a script routine must come from this component's domain");
  return StartRoutine(MakeScriptRoutine(domain_));
}
