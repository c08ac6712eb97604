#pragma once
#include <lua.h>

#include <cassert>

// Checks in debug builds that a scope leaves the Lua stack as deep as it found it, plus `pushed`.
// Every protected call sits inside one, so a script error can never leak stack slots.
class LuaStackCheck {
 public:
#ifndef NDEBUG
  explicit LuaStackCheck(lua_State* L, int pushed = 0) : L_(L), expected_(lua_gettop(L) + pushed) {}
#else
  // Nothing to read in release builds: the check is a debug one.
  explicit LuaStackCheck(lua_State*, int = 0) {}
#endif
  LuaStackCheck(const LuaStackCheck&) = delete;
  LuaStackCheck& operator=(const LuaStackCheck&) = delete;
#ifndef NDEBUG
  ~LuaStackCheck() { assert(lua_gettop(L_) == expected_ && "Lua stack top changed across a protected call"); }
#else
  ~LuaStackCheck() = default;
#endif

 private:
  [[maybe_unused]] lua_State* L_ = nullptr;
  [[maybe_unused]] int expected_ = 0;
};
