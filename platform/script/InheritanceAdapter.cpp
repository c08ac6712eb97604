#include "platform/script/InheritanceAdapter.h"

#include <lauxlib.h>

#include "platform/core/TypeInfo.h"
#include "platform/script/HostObjects.h"
#include "platform/script/ScriptDomain.h"

// Adapters of the other kind only drop the instance.
Component* InheritanceAdapter::AddAdapterComponent(SceneObject&, ScriptDomain& domain) const {
  lua_pop(domain.Stack(), 1);
  return nullptr;
}
std::shared_ptr<IAdapterObject> InheritanceAdapter::CreateAdapterObject(ScriptDomain& domain) const {
  lua_pop(domain.Stack(), 1);
  return nullptr;
}

namespace script_host {
namespace {
// Keeps a non-component adapter object alive as long as its script instance.
struct CompanionBox {
  const void* tag;  // tells a companion apart from other userdata a script might store there
  std::shared_ptr<IAdapterObject> object;
  static const char kTag;
};
const char CompanionBox::kTag = 0;
// Safe to run twice, and on anything else a script passes.
int CollectCompanion(lua_State* L) {
  RunningScope running(L);  // the adapter object's release pushes on this thread
  if (lua_type(L, 1) != LUA_TUSERDATA || lua_rawlen(L, 1) != sizeof(CompanionBox)) return 0;
  auto* box = static_cast<CompanionBox*>(lua_touserdata(L, 1));
  if (box->tag != &CompanionBox::kTag) return 0;
  box->tag = nullptr;
  box->~CompanionBox();
  return 0;
}
const TypeInfo* HostTypeOf(lua_State* L, int table) { return HostClassType(L, table); }
}  // namespace

IAdapterObject* CompanionOf(lua_State* L, int index) { return SharedCompanionOf(L, index).get(); }

const InheritanceAdapter* AdapterForClass(lua_State* L, int cls) {
  cls = lua_absindex(L, cls);
  ScriptDomain& domain = ScriptDomain::From(L);
  const InheritanceAdapter* found = nullptr;
  lua_getfield(L, cls, "__hostBase");
  if (const TypeInfo* base = HostTypeOf(L, -1)) found = domain.FindAdapter(*base);
  lua_pop(L, 1);
  // A host interface, when the class or a script base declares one, takes the place of the
  // base's adapter (a class derived from a comparer class is a comparer too).
  lua_pushvalue(L, cls);
  while (lua_istable(L, -1)) {
    lua_getfield(L, -1, "__interfaces");
    bool declared = false;
    if (lua_istable(L, -1)) {
      lua_rawgeti(L, -1, 1);
      if (const TypeInfo* iface = HostTypeOf(L, -1)) {
        declared = true;
        if (const InheritanceAdapter* a = domain.FindAdapter(*iface)) found = a;
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (declared) break;
    lua_pushliteral(L, "__base");
    lua_rawget(L, -2);
    lua_remove(L, -2);
  }
  lua_pop(L, 1);
  return found;
}

std::shared_ptr<IAdapterObject> SharedCompanionOf(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TTABLE) return nullptr;
  lua_pushliteral(L, "__companion");
  lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
  std::shared_ptr<IAdapterObject> object;
  if (lua_type(L, -1) == LUA_TUSERDATA && lua_rawlen(L, -1) == sizeof(CompanionBox) &&
      static_cast<CompanionBox*>(lua_touserdata(L, -1))->tag == &CompanionBox::kTag) {
    object = static_cast<CompanionBox*>(lua_touserdata(L, -1))->object;
  }
  lua_pop(L, 1);
  return object;
}

void CreateCompanion(lua_State* L, int instance, int cls) {
  instance = lua_absindex(L, instance);
  const InheritanceAdapter* adapter = AdapterForClass(L, cls);
  if (adapter == nullptr) return;
  lua_pushvalue(L, instance);
  std::shared_ptr<IAdapterObject> object = adapter->CreateAdapterObject(ScriptDomain::From(L));
  if (!object) return;  // component adapters are made when the component is added
  void* memory = lua_newuserdatauv(L, sizeof(CompanionBox), 0);
  new (memory) CompanionBox{&CompanionBox::kTag, std::move(object)};
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, CollectCompanion);
  lua_setfield(L, -2, "__gc");
  lua_pushliteral(L, "companion");
  lua_setfield(L, -2, "__metatable");
  lua_setmetatable(L, -2);
  lua_setfield(L, instance, "__companion");
}
}  // namespace script_host
