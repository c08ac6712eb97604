// Installs the binding table into a domain: one global class table per bound host type.
#include <lauxlib.h>
#include <lua.h>

#include <string>

#include "platform/core/TypeRegistry.h"
#include "platform/script/HostObjects.h"
#include "platform/script/LuaArg.h"
#include "platform/script/LuaStack.h"
#include "platform/script/ScriptDomain.h"

namespace {
// Static getters, then the instance methods (`EventTrigger.HandlePointerClick(self, e)` calls the
// host member on a script instance's companion: how an override reaches its base implementation).
int IndexStatic(lua_State* L) {
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) {
    lua_call(L, 0, 1);
    return 1;
  }
  lua_pushliteral(L, "__methods");
  if (lua_rawget(L, 1) != LUA_TTABLE) return 0;
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  return 1;
}

int NewIndexStatic(lua_State* L) {
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TNIL) {
    lua_getfield(L, 1, "__name");
    const char* type = lua_tostring(L, -1);
    const char* key = luaL_tolstring(L, 2, nullptr);
    return luaL_error(L, "cannot assign unknown static member '%s' of %s", key, type);
  }
  lua_pushvalue(L, 3);
  lua_call(L, 1, 0);
  return 0;
}
// Sets (or, with nothing to set, pushes) the global of a class name; a dotted name
// ("UserheartV2.ReqHeart") lives in namespace tables, as `class` makes them.
void SetClassGlobal(lua_State* L, const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    lua_setglobal(L, name.c_str());
    return;
  }
  lua_pushglobaltable(L);
  std::size_t start = 0;
  while (start < dot) {
    const std::size_t next = name.find('.', start);
    const std::string part = name.substr(start, next - start);
    lua_pushlstring(L, part.data(), part.size());
    if (lua_rawget(L, -2) != LUA_TTABLE) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, part.data(), part.size());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    start = next + 1;
  }
  lua_insert(L, -2);  // namespace, value
  const std::string last = name.substr(dot + 1);
  lua_pushlstring(L, last.data(), last.size());
  lua_insert(L, -2);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void GetClassGlobal(lua_State* L, const std::string& name) {
  lua_pushglobaltable(L);
  std::size_t start = 0;
  while (true) {
    const std::size_t next = name.find('.', start);
    lua_getfield(L, -1, name.substr(start, next == std::string::npos ? std::string::npos : next - start).c_str());
    lua_remove(L, -2);
    if (next == std::string::npos) return;
    start = next + 1;
  }
}
}  // namespace

script_host::OverloadSet& ScriptDomain::AddOverloadSet() { return overloads_.emplace_back(); }

const TypeInfo* LuaArg<const TypeInfo*>::Get(lua_State* L, int i) {
  if (const TypeInfo* type = script_host::HostClassType(L, i)) return type;
  luaL_argerror(L, i, "a bound host class expected");
  return nullptr;
}

Value LuaArg<Value>::Get(lua_State* L, int i) { return ScriptDomain::From(L).ToValue(L, i); }
void LuaArg<Value>::Push(lua_State* L, const Value& v) { ScriptDomain::From(L).Push(L, v); }

namespace {
// Argument errors name the member even when it was not called from Lua code by name (a property
// setter behind __newindex, a function passed to pcall): the error path finds a C function under
// its class in the state's table of loaded modules, which scripts cannot reach.
void NameMembers(lua_State* L, const TypeInfo& type) {
  const ScriptFacet& facet = type.Script();
  if (facet.members.empty()) return;
  lua_getfield(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
  lua_createtable(L, 0, static_cast<int>(facet.members.size()));
  for (const ScriptMember& m : facet.members) {
    if (m.kind == ScriptMember::Kind::Getter || m.kind == ScriptMember::Kind::StaticGetter) continue;
    lua_pushcfunction(L, m.function);
    lua_setfield(L, -2, m.name.c_str());
  }
  lua_setfield(L, -2, type.Name().c_str());
  lua_pop(L, 1);
}
}  // namespace

void ScriptDomain::InstallBindings() {
  LuaStackCheck check(L_);
  for (const TypeInfo* type : TypeRegistry::Instance().All()) {
    const ScriptFacet& facet = type->Script();
    if (facet.shape == ScriptFacet::Shape::None) continue;
    luaL_checkstack(L_, 8, "binding table");
    if (facet.shape == ScriptFacet::Shape::Enumeration) {
      lua_createtable(L_, 0, static_cast<int>(facet.enumValues.size()));
      for (const auto& [name, value] : facet.enumValues) {
        lua_pushinteger(L_, static_cast<lua_Integer>(value));
        lua_setfield(L_, -2, name.c_str());
      }
      SetClassGlobal(L_, type->Name());
      continue;
    }
    NameMembers(L_, *type);
    script_host::PushMembers(L_, *type, true, type->Name());  // statics, static getters, static setters
    const int setters = lua_gettop(L_), getters = setters - 1, statics = setters - 2;
    script_host::RegisterHostClass(L_, statics, *type);
    lua_pushstring(L_, type->Name().c_str());
    lua_setfield(L_, statics, "__name");
    lua_createtable(L_, 0, 2);
    lua_pushvalue(L_, getters);
    lua_pushcclosure(L_, IndexStatic, 1);
    lua_setfield(L_, -2, "__index");
    lua_pushvalue(L_, setters);
    lua_pushcclosure(L_, NewIndexStatic, 1);
    lua_setfield(L_, -2, "__newindex");
    lua_pushstring(L_, type->Name().c_str());
    lua_setfield(L_, -2, "__metatable");
    lua_setmetatable(L_, statics);
    lua_pushvalue(L_, statics);
    SetClassGlobal(L_, type->Name());
    lua_settop(L_, statics - 1);
    if (facet.shape == ScriptFacet::Shape::ObjectClass || facet.shape == ScriptFacet::Shape::ValueType) {
      // The class table also carries the instance methods (for script classes deriving from it).
      GetClassGlobal(L_, type->Name());
      script_host::PushMetatable(L_, *type);
      lua_getfield(L_, -1, "__index");
      // __index is the methods table itself, or a closure whose first upvalue it is. Script
      // classes get a copy: the shared table behind every host object stays out of reach.
      if (lua_istable(L_, -1)) lua_pushvalue(L_, -1);
      else lua_getupvalue(L_, -1, 1);
      lua_newtable(L_);
      lua_pushnil(L_);
      while (lua_next(L_, -3) != 0) {
        lua_pushvalue(L_, -2);
        lua_insert(L_, -2);
        lua_rawset(L_, -4);
      }
      lua_remove(L_, -2);
      lua_pushliteral(L_, "__methods");
      lua_insert(L_, -2);
      lua_rawset(L_, -5);  // raw: the class table refuses unknown static members
      lua_pop(L_, 3);
    }
  }
}
