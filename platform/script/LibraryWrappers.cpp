#include "platform/script/LibraryWrappers.h"

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include "platform/script/LuaStack.h"
#include "platform/script/ScriptDomain.h"

namespace {
// coroutine.resume and coroutine.close (the library's own as the upvalue): the thread they run is
// the one the watchdog watches meanwhile, and each counts as a nesting level (a close runs the
// thread's pending to-be-closed variables, and nested closes take C stack Lua does not count).
int OnThread(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  luaL_argexpected(L, co != nullptr, 1, "coroutine");
  ScriptDomain& domain = ScriptDomain::From(L);
  domain.CheckThreadNesting(L);
  ScriptDomain::ThreadScope running(domain, co);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// The function coroutine.wrap returns: resumes its thread with the arguments and returns what it
// yields; an error in the thread closes it and is raised here, with the caller's position.
int WrappedStep(lua_State* L) {
  lua_State* co = lua_tothread(L, lua_upvalueindex(1));
  ScriptDomain& domain = ScriptDomain::From(L);
  domain.CheckThreadNesting(L);
  const int nargs = lua_gettop(L);
  if (!lua_checkstack(co, nargs + 1)) luaL_error(L, "too many arguments to resume");
  int results = 0;
  int status = LUA_OK;
  {
    ScriptDomain::ThreadScope running(domain, co);
    lua_xmove(L, co, nargs);
    status = lua_resume(co, L, nargs, &results);
    // An error closes the thread's pending to-be-closed variables; their error, if any, replaces it.
    if (status != LUA_OK && status != LUA_YIELD) lua_resetthread(co);
  }
  if (status == LUA_OK || status == LUA_YIELD) {
    if (!lua_checkstack(L, results + 1)) {
      lua_pop(co, results);
      luaL_error(L, "too many results to resume");
    }
    lua_xmove(co, L, results);
    return results;
  }
  lua_xmove(co, L, 1);  // the error object
  if (status != LUA_ERRMEM && lua_type(L, -1) == LUA_TSTRING) {
    luaL_where(L, 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
  }
  return lua_error(L);
}

int TrackedWrap(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  lua_State* co = lua_newthread(L);
  lua_pushvalue(L, 1);
  lua_xmove(L, co, 1);
  lua_pushcclosure(L, WrappedStep, 1);
  return 1;
}

// The message handler xpcall installs: returns the error at once while a stop is in progress
// (Lua runs a handler entered from the watchdog's hook with hooks off), else calls the script's.
int GuardedHandler(lua_State* L) {
  if (ScriptDomain::From(L).Stopping()) {
    lua_settop(L, 1);
    return 1;
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  return 1;
}

int FinishXpcall(lua_State* L, int status, lua_KContext base) {
  if (status != LUA_OK && status != LUA_YIELD) {
    lua_pushboolean(L, 0);
    lua_pushvalue(L, -2);
    return 2;
  }
  return lua_gettop(L) - static_cast<int>(base);
}

// xpcall(f, handler, ...), with the handler behind GuardedHandler; yields inside f still work.
int GuardedXpcall(lua_State* L) {
  const int n = lua_gettop(L);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_pushvalue(L, 2);
  lua_pushcclosure(L, GuardedHandler, 1);
  lua_replace(L, 2);
  lua_pushboolean(L, 1);  // the first result when f succeeds
  lua_pushvalue(L, 1);
  lua_rotate(L, 3, 2);    // f, handler, true, f, args...
  const int status = lua_pcallk(L, n - 2, LUA_MULTRET, 2, 2, FinishXpcall);
  return FinishXpcall(L, status, 2);
}

// setmetatable without finalizers: Lua runs a table's __gc with hooks off, at whatever moment a
// collection comes (inside another call, at exit after the host has gone), so no watchdog could
// bound it and nothing it touches is sure to exist. Scripts close resources with <close> instead.
int SetMetatableWithoutFinalizer(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  const int type = lua_type(L, 2);
  luaL_argexpected(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table");
  lua_pushliteral(L, "__gc");
  // Raw, as Lua itself reads it: the metatable's own metatable has no say.
  if (type == LUA_TTABLE && lua_rawget(L, 2) != LUA_TNIL) {
    luaL_error(L, "setmetatable: a metatable with __gc is refused (script finalizers do not run; close "
                  "resources with a <close> variable or an explicit call)");
  }
  if (luaL_getmetafield(L, 1, "__metatable") != LUA_TNIL) luaL_error(L, "cannot change a protected metatable");
  lua_settop(L, 2);
  lua_setmetatable(L, 1);
  return 1;
}
}  // namespace

void script_host::InstallBoundedLibraryWrappers(lua_State* L) {
  LuaStackCheck check(L);
  lua_getglobal(L, LUA_COLIBNAME);
  lua_getfield(L, -1, "resume");
  lua_pushcclosure(L, OnThread, 1);
  lua_setfield(L, -2, "resume");
  lua_getfield(L, -1, "close");
  lua_pushcclosure(L, OnThread, 1);
  lua_setfield(L, -2, "close");
  lua_pushcfunction(L, TrackedWrap);
  lua_setfield(L, -2, "wrap");
  lua_pop(L, 1);
  lua_pushcfunction(L, GuardedXpcall);
  lua_setglobal(L, "xpcall");
  lua_pushcfunction(L, SetMetatableWithoutFinalizer);
  lua_setglobal(L, "setmetatable");
}
