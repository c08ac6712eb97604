#pragma once
#include <lauxlib.h>
#include <lua.h>

#include <string>
#include <type_traits>

#include "platform/script/Borrowed.h"
#include "platform/script/InheritanceAdapter.h"
#include "platform/script/LuaArg.h"
#include "platform/script/LuaStack.h"
#include "platform/script/ScriptDomain.h"

// One forwarded member of an adapter class, shared by every adapter object of that class.
//
// Check: the host base should run when the script class has no override of the member, and also
// while a call through this record runs a script override (so an override calling its base
// implementation reaches the host behaviour, not itself). Call: runs the override with the
// in-progress flag set, or returns the result type's default value when there is none.
class OverrideRecord {
 public:
  explicit OverrideRecord(const char* name) : name_(name) {}

  bool ShouldRunBase(ScriptDomain& domain, const IAdapterObject& self) {
    if (inProgress_) return true;
    lua_State* L = domain.State();
    const bool found = PushOverride(L, self);
    lua_pop(L, found ? 2 : 1);
    return !found;
  }

  template <class R, class... A>
  R Call(ScriptDomain& domain, const IAdapterObject& self, A&&... args) {
    lua_State* L = domain.State();
    LuaStackCheck check(L);
    luaL_checkstack(L, static_cast<int>(sizeof...(A)) + 4, "override call");
    if (!PushOverride(L, self)) {
      lua_pop(L, 1);
      if constexpr (std::is_void_v<R>) return;
      else return R{};
    }
    lua_insert(L, -2);  // function, instance
    BorrowScope lent;
    (LuaArgOf<A>::Push(L, args), ...);
    struct Flag {
      bool& f;
      explicit Flag(bool& flag) : f(flag) { f = true; }
      ~Flag() { f = false; }
    } flag(inProgress_);
    if constexpr (std::is_void_v<R>) {
      domain.ProtectedCall(static_cast<int>(sizeof...(A)) + 1, 0);
    } else {
      domain.ProtectedCall(static_cast<int>(sizeof...(A)) + 1, 1);
      if (!LuaArgOf<R>::Check(L, -1)) {
        const std::string got = luaL_typename(L, -1);
        lua_pop(L, 1);
        throw ScriptError("the override " + name_ + " returned a " + got + " where " + LuaArgOf<R>::Name() +
                              " was expected",
                          {});
      }
      R result = LuaArgOf<R>::Get(L, -1);
      lua_pop(L, 1);
      return result;
    }
  }

  const std::string& Name() const { return name_; }
  bool InProgress() const { return inProgress_; }

 private:
  // Pushes the instance, and the override above it when the script class or a script base
  // defines one (virtual resolution that never ends at a host method).
  bool PushOverride(lua_State* L, const IAdapterObject& self) {
    self.PushInstance(L);
    if (!lua_getmetatable(L, -1)) return false;
    while (lua_istable(L, -1)) {
      lua_pushlstring(L, name_.data(), name_.size());
      if (lua_rawget(L, -2) == LUA_TFUNCTION) {
        lua_remove(L, -2);
        return true;
      }
      lua_pop(L, 1);
      lua_pushliteral(L, "__base");
      lua_rawget(L, -2);
      lua_remove(L, -2);
    }
    lua_pop(L, 1);
    return false;
  }

  std::string name_;
  bool inProgress_ = false;
};
