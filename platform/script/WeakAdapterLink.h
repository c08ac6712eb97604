#pragma once
// The script half of an adapter object that its script instance owns (comparers, exceptions): the
// instance is held weakly, so the pair is collected together.
#include <lauxlib.h>
#include <lua.h>

#include <memory>

#include "platform/core/Errors.h"
#include "platform/script/InheritanceAdapter.h"
#include "platform/script/ScriptDomain.h"

class WeakAdapterLink : public IAdapterObject {
 public:
  // Takes the instance at the top of the domain's stack (popped).
  explicit WeakAdapterLink(ScriptDomain& domain) : domain_(domain.weak_from_this()) {
    lua_State* L = domain.Stack();
    PushTable(L);
    lua_insert(L, -2);  // table, instance
    if (lua_getmetatable(L, -1)) {
      class_ = lua_topointer(L, -1);
      lua_pop(L, 1);
    }
    lua_rawsetp(L, -2, this);
    lua_pop(L, 1);
  }
  ~WeakAdapterLink() override {
    if (auto d = domain_.lock()) {
      lua_State* L = d->Stack();
      PushTable(L);
      lua_pushnil(L);
      lua_rawsetp(L, -2, this);
      lua_pop(L, 1);
    }
  }
  WeakAdapterLink(const WeakAdapterLink&) = delete;
  WeakAdapterLink& operator=(const WeakAdapterLink&) = delete;

  ScriptDomain& Domain() const override {
    auto d = domain_.lock();
    if (!d) throw NullReferenceError("the adapter's script domain no longer exists");
    return *d;
  }
  void PushInstance(lua_State* L) const override {
    PushTable(L);
    lua_rawgetp(L, -1, this);
    lua_remove(L, -2);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      throw NullReferenceError("the adapter's script instance no longer exists");
    }
  }
  const void* ScriptClass() const override { return class_; }

 private:
  static void PushTable(lua_State* L) {
    static const char key = 0;
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &key) == LUA_TTABLE) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &key);
  }
  std::weak_ptr<ScriptDomain> domain_;
  const void* class_ = nullptr;
};
