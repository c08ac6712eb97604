#pragma once
// The script half of an adapter object that is not a component (a comparer, an exception, a
// message). The script instance owns its adapter object (its companion), so the link to the
// instance is weak: a strong one would keep both alive for the life of the domain. Host code that
// keeps an adapter object keeps the instance alive through the reference LuaArg hands it.
#include <lua.h>

#include <memory>
#include <string>
#include <type_traits>

#include "platform/core/Errors.h"
#include "platform/script/InheritanceAdapter.h"
#include "platform/script/LuaArg.h"
#include "platform/script/ScriptDomain.h"

class InstanceLink : public IAdapterObject {
 public:
  // Unlinked: the adapter object runs its host behaviour only.
  InstanceLink() = default;
  // Takes the script instance at the top of the domain's stack (popped).
  explicit InstanceLink(ScriptDomain& domain);
  ~InstanceLink() override;
  InstanceLink(const InstanceLink&) = delete;
  InstanceLink& operator=(const InstanceLink&) = delete;

  bool Linked() const { return linked_; }
  // A NullReferenceError when the domain is gone.
  ScriptDomain& Domain() const override;
  // A NullReferenceError when the instance has been collected.
  void PushInstance(lua_State* L) const override;
  const void* ScriptClass() const override { return class_; }

 private:
  std::weak_ptr<ScriptDomain> domain_;
  const void* class_ = nullptr;  // the instance's class table (identity only), fixed at link time
  bool linked_ = false;
};

// An adapter whose adapter objects (type A, constructible from the domain) belong to the instance.
template <class A>
class ObjectAdapterOf : public InheritanceAdapter {
 public:
  std::shared_ptr<IAdapterObject> CreateAdapterObject(ScriptDomain& domain) const override {
    return std::make_shared<A>(domain);
  }
};

namespace script_host {
// The text conversion of every adapter object: the script class's ToString override when it (or a
// script base) has one, else the script class's full name.
std::string AdapterText(const IAdapterObject& self);
// A strong reference to the script instance at `index`, held by host code with its adapter object.
std::shared_ptr<LuaScriptValue> HoldInstance(lua_State* L, int index);
}  // namespace script_host

// Host interfaces and classes that script classes implement or derive from through an adapter.
// Host code receives them as shared pointers that keep the script instance alive.
template <class T>
struct ScriptAdapted : std::false_type {};
#define SHELL_SCRIPT_ADAPTED(T, NAME)                    \
  template <>                                            \
  struct ScriptAdapted<T> : std::true_type {             \
    static constexpr const char* name = NAME;            \
  }

template <class T>
struct LuaArg<std::shared_ptr<T>, std::enable_if_t<ScriptAdapted<std::remove_cv_t<T>>::value>> {
  using U = std::remove_cv_t<T>;
  struct Held {
    std::shared_ptr<IAdapterObject> object;
    std::shared_ptr<LuaScriptValue> instance;
  };
  static U* Cast(lua_State* L, int i, std::shared_ptr<IAdapterObject>* out = nullptr) {
    std::shared_ptr<IAdapterObject> object = script_host::SharedCompanionOf(L, i);
    U* typed = dynamic_cast<U*>(object.get());
    if (out != nullptr) *out = std::move(object);
    return typed;
  }
  static bool Check(lua_State* L, int i) { return lua_isnoneornil(L, i) || Cast(L, i) != nullptr; }
  static std::shared_ptr<T> Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return nullptr;
    std::shared_ptr<IAdapterObject> object;
    U* typed = Cast(L, i, &object);
    if (typed == nullptr) {
      const std::string expected = "an instance of a script class implementing " + Name() + " expected, got " +
                                   luaL_typename(L, i);
      luaL_argerror(L, i, expected.c_str());
    }
    auto held = std::make_shared<Held>(Held{std::move(object), script_host::HoldInstance(L, i)});
    return std::shared_ptr<T>(held, typed);
  }
  // Adapter objects go back to script code as their instance; host-made objects as nil.
  static void Push(lua_State* L, const std::shared_ptr<T>& v) {
    if (auto* adapter = dynamic_cast<const IAdapterObject*>(v.get())) adapter->PushInstance(L);
    else lua_pushnil(L);
  }
  static std::string Name() { return ScriptAdapted<U>::name; }
};
