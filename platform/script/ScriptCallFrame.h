#pragma once
#include <lauxlib.h>
#include <lua.h>

#include "platform/script/ScriptDomain.h"

// One protected call on a hot path. The message handler goes in first, below the function, so no
// slot has to be rotated; stack space for everything the call pushes is reserved once; and the
// stack returns to where the frame found it however the call ends (results read, an error thrown,
// a conversion failing half-way through the arguments).
//
//   ScriptCallFrame frame(domain, 2);   // the function and one argument
//   push the function, push the argument
//   frame.Call(1, 1);                   // results sit above the handler until the frame ends
class ScriptCallFrame {
 public:
  ScriptCallFrame(ScriptDomain& domain, int slots) : domain_(domain), L_(domain.Stack()), base_(lua_gettop(L_)) {
    // The plain check first; the auxiliary one only to raise its usual error when it fails.
    if (!lua_checkstack(L_, slots + 1)) luaL_checkstack(L_, slots + 1, "script call");
    lua_pushcfunction(L_, &ScriptDomain::MessageHandler);
  }
  ~ScriptCallFrame() { lua_settop(L_, base_); }
  ScriptCallFrame(const ScriptCallFrame&) = delete;
  ScriptCallFrame& operator=(const ScriptCallFrame&) = delete;

  // Calls the function under `nargs` arguments; a Lua error becomes a ScriptError with the traceback.
  [[gnu::always_inline]] void Call(int nargs, int nresults) {
    ScriptDomain::CallScope call(domain_);
    const int status = lua_pcall(L_, nargs, nresults, base_ + 1);
    if (status != LUA_OK) [[unlikely]] domain_.RaiseCallError(status);
  }

 private:
  ScriptDomain& domain_;
  lua_State* L_;
  int base_;  // the top when the frame began; the handler sits just above it
};
