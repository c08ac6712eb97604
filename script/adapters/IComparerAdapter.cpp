/*
 * Lets a script class serve as a host IComparer. CreateAdapterObject builds an object that finds
 * its script instance in a weak registry table, keyed by the object's own address, and Compare
 * runs the script method. When a script passes such an instance as an argument, CompanionOf leads
 * from the table back to that object. Neither the domain nor the instance is kept alive from here,
 * so Domain() and PushInstance throw once theirs is gone.
 */
#include "script/adapters/IComparerAdapter.h"

#include <lauxlib.h>

#include "platform/core/Errors.h"
#include "platform/core/TypeRegistry.h"
#include "platform/script/OverrideRecord.h"

namespace {
// Only the address matters, as a registry key that is unique in the process; the value is not
// read.
const char kWeakInstances = 0;

// The adapter object: a real IComparer whose Compare runs the script method.
class ComparerAdapterObject final : public IComparer, public IAdapterObject {
 public:
  // Expects the script instance on top of the domain's stack and takes it off: instance, table is
  // swapped to table, instance, then lua_rawsetp stores and pops the instance, and the last
  // lua_pop removes the table.
  explicit ComparerAdapterObject(ScriptDomain& domain) : domain_(domain.weak_from_this()) {
    // Held weakly: the instance owns this object, not the other way round.
    lua_State* L = domain.State();
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kWeakInstances) != LUA_TTABLE) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_createtable(L, 0, 1);
      // Weak values let the instance be collected although it is listed in this table.
      lua_pushliteral(L, "v");
      lua_setfield(L, -2, "__mode");
      lua_setmetatable(L, -2);
      lua_pushvalue(L, -1);
      lua_rawsetp(L, LUA_REGISTRYINDEX, &kWeakInstances);
    }
    lua_insert(L, -2);  // table, instance
    if (lua_getmetatable(L, -1)) {
      // The metatable's address serves as the identity of the class; it stays null for an instance
      // without a metatable.
      class_ = lua_topointer(L, -1);
      lua_pop(L, 1);
    }
    lua_rawsetp(L, -2, this);
    lua_pop(L, 1);
  }
  // Removes the entry so that no key is left for an object that is gone. If the domain no longer
  // exists there is nothing to clear.
  ~ComparerAdapterObject() override {
    if (auto d = domain_.lock()) {
      lua_State* L = d->State();
      if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kWeakInstances) == LUA_TTABLE) {
        lua_pushnil(L);
        lua_rawsetp(L, -2, this);
      }
      lua_pop(L, 1);
    }
  }

  ScriptDomain& Domain() const override {
    auto d = domain_.lock();
    if (!d) throw NullReferenceError("the comparer's script domain no longer exists");
    return *d;
  }
  void PushInstance(lua_State* L) const override {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kWeakInstances);
    lua_rawgetp(L, -1, this);
    // Leaves just the instance on the stack. A nil means it was collected, and is popped before
    // the throw.
    lua_remove(L, -2);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      throw NullReferenceError("the comparer's script instance no longer exists");
    }
  }
  const void* ScriptClass() const override { return class_; }

  int Compare(const Value& x, const Value& y) override { return Record().Call<int>(Domain(), *this, x, y); }

 private:
  static OverrideRecord& Record() {
    static OverrideRecord compare("Compare");
    return compare;
  }
  std::weak_ptr<ScriptDomain> domain_;
  const void* class_ = nullptr;
};
}  // namespace

const TypeInfo& IComparerAdapter::InterfaceType() {
  // The lambda joins definition and facet set-up in one initialiser, so both run once, at the
  // first call.
  static const TypeInfo& type = []() -> const TypeInfo& {
    const TypeInfo& t = TypeRegistry::Instance().DefineScriptType("IComparer");
    ScriptFacet& facet = TypeRegistry::Instance().EditScript(t);
    facet.shape = ScriptFacet::Shape::Interface;
    facet.summary = "the non-generic comparer: implement Compare(x, y) -> integer";
    return t;
  }();
  return type;
}

std::shared_ptr<IAdapterObject> IComparerAdapter::CreateAdapterObject(ScriptDomain& domain) const {
  // The constructor reads the stack, so the script instance must already be on top when this is
  // called.
  return std::make_shared<ComparerAdapterObject>(domain);
}

// Accepts any table; whether it is a comparer is settled in Get, where dynamic_cast gives null for
// another kind of companion.
bool LuaArg<IComparer*>::Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }

IComparer* LuaArg<IComparer*>::Get(lua_State* L, int i) {
  if (auto* comparer = dynamic_cast<IComparer*>(script_host::CompanionOf(L, i))) return comparer;
  luaL_argerror(L, i, "an instance of a script class implementing IComparer expected");
  return nullptr;
}
