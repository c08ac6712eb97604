#pragma once
#include <lua.h>

#include <exception>
#include <string>

#include "platform/script/RunningState.h"

namespace script_host {

// Runs f(L) and turns a std::exception into a Lua error with its text. Lua's own errors (a C++
// exception of Lua's type in this build) pass through untouched, so no catch-all here.
// Host code inside runs with L as the domain's running state.
template <class F>
int Guarded(lua_State* L, F&& f) {
  std::string error;
  {
    RunningScope running(L);
    try {
      return f(L);
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  lua_pushlstring(L, error.data(), error.size());
  return lua_error(L);
}

}  // namespace script_host
