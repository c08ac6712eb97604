#include "platform/script/BoundedLibraries.h"

#include <lua.h>

#include "platform/script/StopCounter.h"

namespace script_host {
namespace {

// A chunk that `load` reads piece by piece from a function: every piece charges the counter by
// its length, so a C reader that never ends (load(os.time) is one growing numeral) is stopped by
// the watchdog while the parser, which runs no Lua instruction, reads it. Upvalues: the reader,
// the counter.
int ChargedReader(lua_State* L) {
  StopCounter& steps = UpvalueStopCounter(L, 2);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_call(L, 0, 1);
  steps.Charge(1 + (lua_type(L, -1) == LUA_TSTRING ? lua_rawlen(L, -1) : 0));
  return 1;
}

// Upvalue: the domain's load.
int LoadCharged(lua_State* L) {
  if (lua_type(L, 1) == LUA_TFUNCTION) {
    lua_pushvalue(L, 1);
    PushStopCounter(L);
    lua_pushcclosure(L, ChargedReader, 2);
    lua_replace(L, 1);
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

void InstallChargedLoad(lua_State* L) {
  lua_getglobal(L, "load");
  lua_pushcclosure(L, LoadCharged, 1);
  lua_setglobal(L, "load");
}

}  // namespace

void InstallBoundedLibraries(lua_State* L) {
  InstallBoundedStringFunctions(L);
  InstallBoundedTableFunctions(L);
  InstallChargedLoad(L);
}

}  // namespace script_host
