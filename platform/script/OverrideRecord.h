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
    const bool found = PushCurrentOverride(domain, self);
    if (found) lua_pop(L, 1);
    return !found;
  }

  template <class R, class... A>
  R Call(ScriptDomain& domain, const IAdapterObject& self, A&&... args) {
    lua_State* L = domain.State();
    LuaStackCheck check(L);
    luaL_checkstack(L, static_cast<int>(sizeof...(A)) + 4, "override call");
    if (!PushCurrentOverride(domain, self)) {
      if constexpr (std::is_void_v<R>) return;
      else return R{};
    }
    self.PushInstance(L);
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
  // Pushes the current override (nothing when there is none). The answer for a class is kept
  // until a script class gains a member (the domain's class version), so repeated checks and
  // calls do not walk the class chain again.
  bool PushCurrentOverride(ScriptDomain& domain, const IAdapterObject& self) {
    lua_State* L = domain.State();
    const void* cls = self.ScriptClass();
    if (cls != nullptr && cls == cachedClass_ && &domain == cachedDomain_ && domain.ClassVersion() == cachedVersion_) {
      if (!cachedFound_) return false;
      lua_rawgeti(L, LUA_REGISTRYINDEX, cachedFunction_);
      return true;
    }
    const bool found = PushOverride(L, self);
    if (found) lua_remove(L, -2);  // the instance
    else lua_pop(L, 1);
    if (cachedDomain_ == &domain && cachedFunction_ >= 0) luaL_unref(L, LUA_REGISTRYINDEX, cachedFunction_);
    cachedFunction_ = -1;
    if (found && cls != nullptr) {
      lua_pushvalue(L, -1);
      cachedFunction_ = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    cachedClass_ = cls;
    cachedDomain_ = &domain;
    cachedVersion_ = domain.ClassVersion();
    cachedFound_ = found;
    return found;
  }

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
  const void* cachedClass_ = nullptr;
  const ScriptDomain* cachedDomain_ = nullptr;
  std::uint64_t cachedVersion_ = 0;
  bool cachedFound_ = false;
  int cachedFunction_ = -1;  // registry reference in cachedDomain_
};
