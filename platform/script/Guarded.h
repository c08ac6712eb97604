#pragma once
#include <lua.h>

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/script/RunningState.h"

namespace script_host {

// "chunk:line: " of the innermost Lua function on L's stack, "" when there is none.
std::string ScriptPosition(lua_State* L);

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
    } catch (const std::length_error& e) {
      // A size refused before the allocation (HostAllocation): where the script asked for it.
      error = ScriptPosition(L) + e.what();
    } catch (const std::bad_alloc&) {
      error = ScriptPosition(L) + "not enough memory: a host allocation failed";
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  lua_pushlstring(L, error.data(), error.size());
  return lua_error(L);
}

}  // namespace script_host
