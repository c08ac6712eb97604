/*
 * Builds the host-side object of a script instance and hands it back on request. CreateCompanion
 * looks up the adapter with AdapterForClass, pushes the instance for it to consume, and stores the
 * resulting object in a userdata under the instance's __companion field, where CompanionOf reads
 * it. From then on the garbage collector decides how long that userdata holds its share of the
 * object.
 */
#include "platform/script/InheritanceAdapter.h"

#include <lauxlib.h>

#include "platform/core/TypeInfo.h"
#include "platform/script/HostObjects.h"
#include "platform/script/ScriptDomain.h"

// Adapters of the other kind only drop the instance.
Component* InheritanceAdapter::AddAdapterComponent(SceneObject&, ScriptDomain& domain) const {
  lua_pop(domain.State(), 1);
  return nullptr;
}
std::shared_ptr<IAdapterObject> InheritanceAdapter::CreateAdapterObject(ScriptDomain& domain) const {
  // CreateCompanion returns at once on this null result, so the instance it pushed must already be
  // off the stack.
  lua_pop(domain.State(), 1);
  return nullptr;
}

namespace script_host {
namespace {
// Keeps a non-component adapter object alive as long as its script instance.
struct CompanionBox {
  std::shared_ptr<IAdapterObject> object;
};
int CollectCompanion(lua_State* L) {
  // Lua frees the userdata's memory but knows nothing of the shared_ptr inside, so it is destroyed
  // by hand. The object itself lives on while host code still shares it.
  static_cast<CompanionBox*>(lua_touserdata(L, 1))->~CompanionBox();
  return 0;
}
const TypeInfo* HostTypeOf(lua_State* L, int table) {
  if (lua_type(L, table) != LUA_TTABLE) return nullptr;
  lua_getfield(L, table, "__hostType");
  auto* type = static_cast<const TypeInfo*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return type;
}
}  // namespace

IAdapterObject* CompanionOf(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TTABLE) return nullptr;
  IAdapterObject* found = nullptr;
  // A userdata of another size is not read as a box. The pointer returned does not own the object.
  if (lua_getfield(L, index, "__companion") == LUA_TUSERDATA && lua_rawlen(L, -1) == sizeof(CompanionBox)) {
    found = static_cast<CompanionBox*>(lua_touserdata(L, -1))->object.get();
  }
  lua_pop(L, 1);
  return found;
}

const InheritanceAdapter* AdapterForClass(lua_State* L, int cls) {
  cls = lua_absindex(L, cls);
  ScriptDomain& domain = ScriptDomain::From(L);
  const InheritanceAdapter* found = nullptr;
  lua_getfield(L, cls, "__hostBase");
  if (const TypeInfo* base = HostTypeOf(L, -1)) found = domain.FindAdapter(*base);
  lua_pop(L, 1);
  // A host interface, when the class has one, takes the place of the base's adapter.
  lua_getfield(L, cls, "__interfaces");
  if (lua_istable(L, -1)) {
    lua_rawgeti(L, -1, 1);
    if (const TypeInfo* iface = HostTypeOf(L, -1)) {
      // An interface with no registered adapter leaves the base's adapter in place.
      if (const InheritanceAdapter* a = domain.FindAdapter(*iface)) found = a;
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return found;
}

void CreateCompanion(lua_State* L, int instance, int cls) {
  // Made absolute because the pushes below would shift a relative slot.
  instance = lua_absindex(L, instance);
  const InheritanceAdapter* adapter = AdapterForClass(L, cls);
  if (adapter == nullptr) return;
  lua_pushvalue(L, instance);
  std::shared_ptr<IAdapterObject> object = adapter->CreateAdapterObject(ScriptDomain::From(L));
  if (!object) return;  // component adapters are made when the component is added
  void* memory = lua_newuserdatauv(L, sizeof(CompanionBox), 0);
  new (memory) CompanionBox{std::move(object)};
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, CollectCompanion);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_setfield(L, instance, "__companion");
}
}  // namespace script_host
