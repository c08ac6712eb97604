/*
 * Lets Lua scripts add a component to a scene object and look components up by class, on the
 * object alone or through its tree. Each entry point reads the receiver from slot 1 and the class
 * from slot 2, and the kind of class picks the path. Lookups by host class walk the engine's
 * components and accept derived types, while lookups by script class walk the adapters that carry
 * Lua instances and accept only the exact class. That match works because AddComponent makes the
 * class table the metatable of the new instance.
 */
#include "script/ComponentRedirections.h"

#include <lauxlib.h>
#include <lua.h>

#include "platform/core/SceneObject.h"
#include "platform/script/AdapterLink.h"
#include "platform/script/Guarded.h"
#include "platform/script/HostObjects.h"
#include "platform/script/ScriptComponent.h"
#include "platform/script/ScriptDomain.h"

namespace component_redirections {
namespace {
// The receiver must be a live scene object.
SceneObject& Receiver(lua_State* L) {
  bool destroyed = false;
  Object* object = script_host::ToObject(L, 1, &destroyed);
  auto* scene = dynamic_cast<SceneObject*>(object);
  // A null object also casts to null, so a destroyed receiver and a wrong one both end here.
  // luaL_error does not return, which keeps the dereference below from seeing null.
  if (scene == nullptr) {
    luaL_error(L, "NullReferenceException: %s", destroyed ? "the scene object has been destroyed"
                                                          : "the receiver is not a scene object");
  }
  return *scene;
}

// The type argument at slot 2: a host class (its TypeInfo) or a script class (host stays null).
const TypeInfo* TypeArgument(lua_State* L, bool* isScript) {
  *isScript = false;
  if (lua_type(L, 2) == LUA_TTABLE) {
    if (const TypeInfo* host = script_host::HostClassType(L, 2)) return host;
    if (ScriptDomain::From(L).IsScriptClass(L, 2)) {
      *isScript = true;
      // Null here means a script class, so callers must test isScript before they dereference the
      // result.
      return nullptr;
    }
  }
  luaL_argerror(L, 2, "a host class or a script class expected");
  return nullptr;
}

// A missing or nil third argument counts as false. Other non-boolean values raise an argument
// error: 0, which Lua treats as true, is refused.
bool IncludeInactive(lua_State* L) {
  if (lua_isnoneornil(L, 3)) return false;
  luaL_checktype(L, 3, LUA_TBOOLEAN);
  return lua_toboolean(L, 3) != 0;
}

// Pushes the instance of the adapter when its class is exactly the class at slot 2.
bool PushIfExactly(lua_State* L, const IAdapterObject& adapter) {
  // An adapter with no instance yet, or an unlinked one, has nothing to compare and is passed
  // over.
  if (auto* sc = dynamic_cast<const ScriptComponent*>(&adapter); sc && !sc->HasInstance()) return false;
  if (auto* link = dynamic_cast<const AdapterLink*>(&adapter); link && !link->Linked()) return false;
  if (&adapter.Domain() != &ScriptDomain::From(L)) return false;
  adapter.PushInstance(L);
  bool match = false;
  if (lua_getmetatable(L, -1)) {
    // Raw identity ignores inheritance and __eq: with B derived from A, a search for A skips an
    // instance of B. On a match the instance stays on the stack for the caller; otherwise the
    // stack is left as it was.
    match = lua_rawequal(L, -1, 2) != 0;
    lua_pop(L, 1);
  }
  if (!match) lua_pop(L, 1);
  return match;
}

// Script component adapters and component adapter objects, in the engine's order.
std::vector<IAdapterObject*> AdaptersInTree(const SceneObject& object, bool includeInactive) {
  return object.GetComponentsInTree<IAdapterObject>(includeInactive);
}
}  // namespace

int AddComponent(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    SceneObject& object = Receiver(L);
    bool isScript = false;
    const TypeInfo* host = TypeArgument(L, &isScript);
    if (!isScript) {
      script_host::PushObject(L, object.AddComponent(*host));
      return 1;
    }
    // A fresh instance with default fields: no constructor and no host companion.
    ScriptDomain& domain = ScriptDomain::From(L);
    lua_newtable(L);
    const int instance = lua_gettop(L);
    lua_pushvalue(L, 2);
    lua_setmetatable(L, instance);
    // A class derived from a host component lives in that component's adapter object.
    if (const InheritanceAdapter* inherit = script_host::AdapterForClass(L, 2)) {
      lua_pushvalue(L, instance);
      script_host::PushObject(L, &object);
      // Set before the adapter component is made, so the field is already there during that call;
      // __host has to wait for the component it returns.
      lua_setfield(L, instance, "sceneObject");
      Component* host = inherit->AddAdapterComponent(object, domain);
      if (host == nullptr) return luaL_error(L, "%s does not make components", inherit->Name());
      script_host::PushObject(L, host);
      lua_setfield(L, instance, "__host");
      return 1;
    }
    auto* adapter = object.AddComponent<ScriptComponent>();
    lua_pushvalue(L, instance);
    adapter->SetInstance(domain.shared_from_this());
    // Runs only after the instance is attached, and not at all here when the object is inactive in
    // the hierarchy.
    if (object.ActiveInHierarchy()) adapter->RunCreated();
    return 1;
  });
}

int GetComponent(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    SceneObject& object = Receiver(L);
    bool isScript = false;
    const TypeInfo* host = TypeArgument(L, &isScript);
    if (!isScript) {
      for (Component* c : object.Components()) {
        if (c->Type().IsA(*host)) {
          script_host::PushObject(L, c);
          return 1;
        }
      }
      lua_pushnil(L);
      return 1;
    }
    for (IAdapterObject* adapter : object.GetComponents<IAdapterObject>()) {
      if (PushIfExactly(L, *adapter)) return 1;
    }
    lua_pushnil(L);
    return 1;
  });
}

int GetComponentInTree(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    SceneObject& object = Receiver(L);
    bool isScript = false;
    const TypeInfo* host = TypeArgument(L, &isScript);
    const bool includeInactive = IncludeInactive(L);
    if (!isScript) {
      for (Component* c : object.GetComponentsInTree<Component>(includeInactive)) {
        if (c->Type().IsA(*host)) {
          script_host::PushObject(L, c);
          return 1;
        }
      }
      lua_pushnil(L);
      return 1;
    }
    for (IAdapterObject* adapter : AdaptersInTree(object, includeInactive)) {
      if (PushIfExactly(L, *adapter)) return 1;
    }
    lua_pushnil(L);
    return 1;
  });
}

int GetComponentsInTree(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    SceneObject& object = Receiver(L);
    bool isScript = false;
    const TypeInfo* host = TypeArgument(L, &isScript);
    // Must be read before the list is created: in a call with two arguments the new table lands in
    // slot 3 and would be taken for a flag that is not a boolean.
    const bool includeInactive = IncludeInactive(L);
    lua_newtable(L);
    const int list = lua_gettop(L);
    lua_Integer n = 0;
    if (!isScript) {
      for (Component* c : object.GetComponentsInTree<Component>(includeInactive)) {
        if (c->Type().IsA(*host)) {
          script_host::PushObject(L, c);
          // lua_seti pops the component, so the stack does not grow with the matches. The first
          // goes to index 1, and no match gives an empty table, not nil.
          lua_seti(L, list, ++n);
        }
      }
      return 1;
    }
    for (IAdapterObject* adapter : AdaptersInTree(object, includeInactive)) {
      luaL_checkstack(L, 3, "component list");
      if (PushIfExactly(L, *adapter)) lua_seti(L, list, ++n);
    }
    return 1;
  });
}
}  // namespace component_redirections
