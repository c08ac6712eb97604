#pragma once
// The script half of an adapter object: the domain and a strong reference to the script instance.
// Component adapter objects take their link while they are constructed (the adapter sets it just
// before adding the component), so their creation step already forwards.
#include <lauxlib.h>
#include <lua.h>

#include <memory>
#include <stdexcept>

#include "platform/core/SceneObject.h"

#include "platform/script/InheritanceAdapter.h"
#include "platform/script/ScriptDomain.h"

class AdapterLink : public IAdapterObject {
 public:
  AdapterLink() {
    if (pending_ != nullptr) {
      domain_ = pending_->shared_from_this();
      lua_State* L = domain_->Stack();
      if (lua_getmetatable(L, -1)) {
        class_ = lua_topointer(L, -1);
        lua_pop(L, 1);
      }
      ref_ = luaL_ref(L, LUA_REGISTRYINDEX);  // pops the instance
      pending_ = nullptr;
    }
  }
  ~AdapterLink() override {
    if (domain_ && ref_ >= 0) luaL_unref(domain_->Stack(), LUA_REGISTRYINDEX, ref_);
  }
  AdapterLink(const AdapterLink&) = delete;
  AdapterLink& operator=(const AdapterLink&) = delete;

  bool Linked() const { return ref_ >= 0; }
  ScriptDomain& Domain() const override { return *domain_; }
  const void* ScriptClass() const override { return class_; }
  void PushInstance(lua_State* L) const override {
    if (ref_ < 0) lua_pushnil(L);
    else lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  }

  // The next AdapterLink constructed takes the instance at the top of this domain's stack.
  static void LinkNext(ScriptDomain& domain) { pending_ = &domain; }

 private:
  std::shared_ptr<ScriptDomain> domain_;
  int ref_ = -1;
  const void* class_ = nullptr;  // the instance's class table, fixed at link time
  static inline thread_local ScriptDomain* pending_ = nullptr;
};

// An adapter whose adapter objects are components of type A (which derives from AdapterLink).
template <class A>
class ComponentAdapterOf : public InheritanceAdapter {
 public:
  Component* AddAdapterComponent(SceneObject& object, ScriptDomain& domain) const override {
    AdapterLink::LinkNext(domain);
    A* added = object.AddComponent<A>();
    if (!added->Linked()) throw std::logic_error("adapter component did not take its script instance");
    return added;
  }
};
