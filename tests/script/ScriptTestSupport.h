#pragma once
// Helpers shared by the script host suites: a domain with the VM's own bindings, and running
// snippets of Lua that leave results in globals.
#include <lauxlib.h>
#include <lua.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/script/ScriptDomain.h"
#include "platform/script/VmBindings.h"

inline std::shared_ptr<ScriptDomain> NewDomain() {
  RegisterVmBindings();
  auto domain = ScriptDomain::Create();
  domain->InstallBindings();
  return domain;
}

// Runs `code` and returns the global `result` as text (nil → "nil").
inline std::string Eval(ScriptDomain& domain, const std::string& code) {
  domain.LoadModule(code, "test");
  lua_State* L = domain.State();
  lua_getglobal(L, "result");
  std::string text = luaL_tolstring(L, -1, nullptr);
  lua_pop(L, 2);
  return text;
}

// The message of the script error `code` raises, or "no error".
inline std::string ErrorOf(ScriptDomain& domain, const std::string& code) {
  try {
    domain.LoadModule(code, "test");
  } catch (const ScriptError& e) {
    return e.Message();
  }
  return "no error";
}
