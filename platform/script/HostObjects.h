#pragma once
// How host objects and host values live in Lua.
//
// An engine object is one full userdata per live object holding a weak Handle (a weak cache in the
// registry keeps it unique, so == and table keys work); a destroyed object answers "destroyed" and
// every member use raises a script error. A value type or record is a userdata holding a copy.
#include <lua.h>
#include <lauxlib.h>

#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "platform/core/TypeInfo.h"
#include "platform/script/RunningState.h"

namespace script_host {

// Overloads of one member name, told apart at call time by count and type. Owned by the domain.
struct OverloadSet {
  std::string qualifiedName;
  bool isMethod = true;
  std::vector<const ScriptMember*> candidates;
};

void InitObjectCache(lua_State* L);
// Pushes three tables for the type's members: callables (methods or statics), getters, setters.
void PushMembers(lua_State* L, const TypeInfo& type, bool statics, const std::string& tableName);

// Userdata layout of an engine object. The tag tells it apart from other userdata without a
// metatable lookup.
struct HostRef {
  const void* tag;
  Handle<Object> handle;
  static const char kTag;
};

template <class T>
struct ValueBox {
  const void* tag;
  T value;
  static inline const char kTag = 0;
};

// Pushes the object's userdata (nil for nullptr), creating it on first use.
void PushObject(lua_State* L, Object* object);
// The engine object at `index`, or nullptr when the slot holds no host object. `destroyed` is set
// when it holds one whose object is gone.
Object* ToObject(lua_State* L, int index, bool* destroyed = nullptr);
bool IsHostRef(lua_State* L, int index);
inline const HostRef* AsHostRef(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) != sizeof(HostRef)) return nullptr;
  const auto* ref = static_cast<const HostRef*>(lua_touserdata(L, index));
  return ref->tag == &HostRef::kTag ? ref : nullptr;
}

// Raises a script error naming the expected type unless the slot holds a live T.
[[noreturn]] void RaiseBadObject(lua_State* L, int index, const char* expected, bool destroyed);

template <class T>
T* CheckObject(lua_State* L, int index) {
  bool destroyed = false;
  Object* object = ToObject(L, index, &destroyed);
  T* typed = nullptr;
  if (object != nullptr) {
    // The exact type needs no search of the class hierarchy.
    if constexpr (std::is_final_v<T> || !std::is_polymorphic_v<T>) typed = dynamic_cast<T*>(object);
    else typed = &object->Type() == &T::StaticType() ? static_cast<T*>(object) : dynamic_cast<T*>(object);
  }
  if (typed == nullptr) RaiseBadObject(L, index, T::StaticType().Name().c_str(), destroyed);
  return typed;
}
template <class T>
T* OptObject(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return nullptr;
  return CheckObject<T>(L, index);
}

// The host type of a bound class table (`Transform`, `ButtonWithParams`), or nullptr for anything
// else. Recognised by identity through a registry table scripts cannot reach, so a plain table
// that copies a class's fields is not a type.
const TypeInfo* HostClassType(lua_State* L, int index);
// Records `cls` (at the index) as the class table of `type`.
void RegisterHostClass(lua_State* L, int index, const TypeInfo& type);

// The registry key of a type's metatable, created by ScriptDomain::InstallBindings.
inline const void* MetatableKey(const TypeInfo& type) { return &type; }
// Pushes the type's metatable (creating it from the facet when missing).
void PushMetatable(lua_State* L, const TypeInfo& type);

template <class T>
void PushValue(lua_State* L, const TypeInfo& type, const T& value) {
  void* memory = lua_newuserdatauv(L, sizeof(ValueBox<T>), 0);
  new (memory) ValueBox<T>{&ValueBox<T>::kTag, value};
  PushMetatable(L, type);
  lua_setmetatable(L, -2);
}
template <class T>
T* ToValueBox(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) != sizeof(ValueBox<T>)) return nullptr;
  auto* box = static_cast<ValueBox<T>*>(lua_touserdata(L, index));
  return box->tag == &ValueBox<T>::kTag ? &box->value : nullptr;
}
// __gc of a value box: safe to run twice (a script may call it by hand through a copied
// reference); the box no longer counts as a T afterwards.
template <class T>
int DestroyValueBox(lua_State* L) {
  // A value may hold script values: their release pushes on the thread the collector runs on.
  RunningScope running(L);
  if (T* value = ToValueBox<T>(L, 1)) {
    auto* box = static_cast<ValueBox<T>*>(lua_touserdata(L, 1));
    box->tag = nullptr;
    value->~T();
  }
  return 0;
}

}  // namespace script_host
