#pragma once
#include <lauxlib.h>
#include <lua.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/script/Borrowed.h"
#include "platform/script/InheritanceAdapter.h"
#include "platform/script/LuaArg.h"
#include "platform/script/LuaStack.h"
#include "platform/script/ScriptCallFrame.h"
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

  // Self is the adapter object's own (final) class, so its link is read without a virtual call.
  template <class Self>
  bool ShouldRunBase(ScriptDomain& domain, const Self& self) {
    if (inProgress_) return true;
    // The common case, a class without this override seen before: one compare of the class and
    // one of the domain's class version.
    if (CacheHolds(domain, self.ScriptClass())) return !cachedFound_;
    lua_State* L = domain.Stack();
    const bool found = PushCurrentOverride(domain, self);
    if (found) lua_pop(L, 1);
    return !found;
  }

  template <class R, class Self, class... A>
  R Call(ScriptDomain& domain, const Self& self, A&&... args) {
    lua_State* L = domain.Stack();
    LuaStackCheck check(L);
    // The override, the instance and the arguments; the result takes the override's slot.
    ScriptCallFrame frame(domain, static_cast<int>(sizeof...(A)) + 3);
    if (!PushCurrentOverride(domain, self)) {
      if constexpr (std::is_void_v<R>) return;
      else return R{};
    }
    self.PushInstance(L);
    // A scope only when an argument is lent by reference: it is what expires the lent values.
    constexpr bool kLends = (ScriptBorrowed<std::remove_cvref_t<A>>::value || ...);
    [[maybe_unused]] std::conditional_t<kLends, BorrowScope, NoScope> lent;
    (LuaArgOf<A>::Push(L, args), ...);
    struct Flag {
      bool& f;
      explicit Flag(bool& flag) : f(flag) { f = true; }
      ~Flag() { f = false; }
    } flag(inProgress_);
    if constexpr (std::is_void_v<R>) {
      frame.Call(static_cast<int>(sizeof...(A)) + 1, 0);
    } else {
      frame.Call(static_cast<int>(sizeof...(A)) + 1, 1);
      if constexpr (std::is_floating_point_v<R>) {
        // Layout and drawing members are numbers: read one without the checked getter's second test.
        if (lua_type(L, -1) == LUA_TNUMBER) return static_cast<R>(lua_tonumberx(L, -1, nullptr));
      }
      if (!LuaArgOf<R>::Check(L, -1)) {
        throw ScriptError("the override " + name_ + " returned a " + luaL_typename(L, -1) + " where " +
                              LuaArgOf<R>::Name() + " was expected",
                          {});
      }
      return LuaArgOf<R>::Get(L, -1);  // the frame pops it
    }
  }

  const std::string& Name() const { return name_; }

 private:
  struct NoScope {};

  // The cached answer is for this class in this domain at its current class version. Versions
  // never repeat across domains and start above zero, so an empty cache (version 0) never holds.
  bool CacheHolds(const ScriptDomain& domain, const void* cls) const {
    return cls == cachedClass_ && domain.ClassVersion() == cachedVersion_;
  }

  // Pushes the current override (nothing when there is none). The answer for a class is kept
  // until a script class is made or gains a member (the domain's class version), so repeated
  // checks and calls do not walk the class chain again.
  // Self is the adapter object's own (final) class, so its link is reached without virtual calls.
  template <class Self>
  bool PushCurrentOverride(ScriptDomain& domain, const Self& self) {
    lua_State* L = domain.Stack();
    const void* cls = self.ScriptClass();
    if (CacheHolds(domain, cls)) {
      if (!cachedFound_) return false;
      lua_rawgeti(L, LUA_REGISTRYINDEX, cachedFunction_);
      return true;
    }
    const bool found = PushOverride(L, self);
    if (found) lua_remove(L, -2);  // the instance
    else lua_pop(L, 1);
    // The old reference belongs to this state only when the version is from this domain's range;
    // a domain that has gone may have left its address to this one.
    if (cachedFunction_ >= 0 && SameDomain(cachedVersion_, domain.ClassVersion())) {
      luaL_unref(L, LUA_REGISTRYINDEX, cachedFunction_);
    }
    cachedFunction_ = -1;
    cachedClass_ = nullptr;
    cachedVersion_ = 0;
    cachedFound_ = found;
    if (cls == nullptr) return found;  // not cacheable
    if (found) {
      lua_pushvalue(L, -1);
      cachedFunction_ = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    cachedClass_ = cls;
    cachedVersion_ = domain.ClassVersion();
    return found;
  }

  static bool SameDomain(std::uint64_t a, std::uint64_t b) { return (a >> 32) == (b >> 32); }

  // Pushes the instance, and the override above it when the script class or a script base
  // defines one (virtual resolution that never ends at a host method).
  template <class Self>
  bool PushOverride(lua_State* L, const Self& self) {
    self.PushInstance(L);
    if (!lua_getmetatable(L, -1)) return false;
    while (lua_istable(L, -1)) {
      lua_pushlstring(L, name_.data(), name_.size());
      if (lua_rawget(L, -2) == LUA_TFUNCTION) {
        lua_remove(L, -2);
        return true;
      }
      lua_pop(L, 1);
      // Members defined after the class was made.
      lua_pushliteral(L, "__members");
      if (lua_rawget(L, -2) == LUA_TTABLE) {
        lua_pushlstring(L, name_.data(), name_.size());
        if (lua_rawget(L, -2) == LUA_TFUNCTION) {
          lua_remove(L, -2);
          lua_remove(L, -2);
          return true;
        }
        lua_pop(L, 1);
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
  std::uint64_t cachedVersion_ = 0;  // 0: nothing cached
  bool cachedFound_ = false;
  int cachedFunction_ = -1;  // registry reference in the domain of cachedVersion_
};
