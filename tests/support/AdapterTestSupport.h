#pragma once
// A domain registered the way the entrance registers it, and helpers that read script results.
#include <lauxlib.h>
#include <lua.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/script/LuaArg.h"
#include "platform/script/ScriptDomain.h"
#include "platform/script/VmBindings.h"
#include "script/DelegateRegistrations.h"
#include "script/ILEntrance.h"
#include "script/adapters/InheritanceAdapters.h"
#include "script/bindings/BindingTable.h"
#include "tests/support/ScriptTestSupport.h"

inline std::shared_ptr<ScriptDomain> RegisteredDomain(const std::string& module) {
  auto domain = ScriptDomain::Create();
  ScriptMethod chunk = domain->CompileModule(module, "adapters");
  ILEntrance::RegisterHostApi(*domain);
  domain->Invoke(chunk, {});
  return domain;
}

// The global `name` converted to T (through the same conversion host code gets); T{} when it
// does not convert.
template <class T>
T Global(ScriptDomain& domain, const std::string& name) {
  lua_State* L = domain.State();
  lua_getglobal(L, name.c_str());
  T value = LuaArg<T>::Check(L, -1) ? LuaArg<T>::Get(L, -1) : T{};
  lua_pop(L, 1);
  return value;
}
