/*
 * Converts both ways between JSON text and Lua values. Reading parses the text into a JsonValue
 * tree, and PushJson rebuilds it on the Lua stack, as plain tables or, through AssignMembers, as
 * fields of a fresh instance. Writing walks the Lua value recursively into an nlohmann::json tree,
 * which ToJson then dumps. The public functions do their work inside Guarded and leave one result
 * on the stack.
 */
#include "platform/script/JsonMapper.h"

#include <lauxlib.h>
#include <lua.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/JsonValue.h"
#include "platform/core/TypeInfo.h"
#include "platform/script/Guarded.h"
#include "platform/script/HostObjects.h"
#include "platform/script/ScriptDomain.h"

namespace json_mapper {
namespace {
// ToJson starts at depth 0, so a value at depth 64 still converts and one at 65 raises. A table
// that contains itself ends there instead of recursing forever.
constexpr int kMaxDepth = 64;

// Leaves exactly one value on the stack for v. Containers stay there while their children are
// pushed above them, so each level of recursion reserves its own slots.
void PushJson(lua_State* L, const JsonValue& v) {
  luaL_checkstack(L, 3, "JSON document");
  switch (v.GetKind()) {
    case JsonValue::Kind::Null: lua_pushnil(L); return;
    case JsonValue::Kind::Boolean: lua_pushboolean(L, v.AsBoolean() ? 1 : 0); return;
    case JsonValue::Kind::Integer: lua_pushinteger(L, static_cast<lua_Integer>(v.AsInteger())); return;
    case JsonValue::Kind::Fraction: lua_pushnumber(L, v.AsFraction()); return;
    case JsonValue::Kind::String: lua_pushlstring(L, v.AsString().data(), v.AsString().size()); return;
    case JsonValue::Kind::List: {
      lua_createtable(L, static_cast<int>(v.Size()), 0);
      lua_Integer i = 1;
      for (const JsonValue& e : v.Elements()) {
        PushJson(L, e);
        // A JSON null arrives as nil and leaves a hole: [1,null,3] sets indexes 1 and 3 only.
        lua_seti(L, -2, i++);
      }
      return;
    }
    case JsonValue::Kind::Dictionary: {
      lua_createtable(L, 0, static_cast<int>(v.Size()));
      for (const auto& [key, value] : v.Members()) {
        PushJson(L, value);
        lua_setfield(L, -2, key.c_str());
      }
      return;
    }
  }
}

JsonValue ParseArgument(lua_State* L, int index) {
  std::size_t n = 0;
  const char* text = luaL_checklstring(L, index, &n);
  return JsonValue::Parse(std::string_view(text, n));
}

// Sets the document's members on the object at `target` by name (setters of host values run).
void AssignMembers(lua_State* L, int target, const JsonValue& doc) {
  if (!doc.IsDictionary()) throw FormatError("JSON text for an object must be an object, not " + doc.Describe());
  for (const auto& [key, value] : doc.Members()) {
    // The target has to be an absolute index, because the value pushed here would shift a relative
    // one. A null member is assigned as nil.
    PushJson(L, value);
    lua_setfield(L, target, key.c_str());
  }
}

nlohmann::json ToNlohmann(lua_State* L, int index, int depth) {
  if (depth > kMaxDepth) luaL_error(L, "JsonMapper.ToJson: nested deeper than %d (a cycle?)", kMaxDepth);
  luaL_checkstack(L, 8, "JsonMapper.ToJson");
  index = lua_absindex(L, index);
  switch (lua_type(L, index)) {
    case LUA_TNIL: return nullptr;
    case LUA_TBOOLEAN: return lua_toboolean(L, index) != 0;
    case LUA_TNUMBER:
      // Integers and floats stay apart in the text: 2 is written as 2, while 2.0 is written as
      // 2.0.
      if (lua_isinteger(L, index)) return static_cast<std::int64_t>(lua_tointeger(L, index));
      // dump() would write NaN or infinity as null, so they are refused here.
      if (!std::isfinite(lua_tonumber(L, index))) luaL_error(L, "JsonMapper.ToJson: %f has no JSON form", lua_tonumber(L, index));
      return lua_tonumber(L, index);
    case LUA_TSTRING: {
      std::size_t n = 0;
      const char* s = lua_tolstring(L, index, &n);
      return std::string(s, n);
    }
    case LUA_TUSERDATA: {
      // A host value type: its readable properties by name.
      if (!lua_getmetatable(L, index) || script_host::IsHostRef(L, index)) {
        luaL_error(L, "JsonMapper.ToJson: a %s has no JSON form", luaL_typename(L, index));
      }
      lua_getfield(L, -1, "__index");
      // The second upvalue of the __index function is walked as a table of getters, keyed by
      // property name.
      if (lua_getupvalue(L, -1, 2) == nullptr) luaL_error(L, "JsonMapper.ToJson: this value has no JSON form");
      nlohmann::json object = nlohmann::json::object();
      lua_pushnil(L);
      while (lua_next(L, -2) != 0) {
        const std::string key = lua_tostring(L, -2);
        lua_pushvalue(L, index);
        lua_call(L, 1, 1);
        object[key] = ToNlohmann(L, -1, depth + 1);
        lua_pop(L, 2);
        // The key is pushed again after the pop because lua_next continues from it.
        lua_pushstring(L, key.c_str());
      }
      lua_pop(L, 3);
      return object;
    }
    case LUA_TTABLE: {
      const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, index));
      bool sequence = n > 0;
      std::size_t count = 0;
      lua_pushnil(L);
      while (lua_next(L, index) != 0) {
        ++count;
        lua_pop(L, 1);
      }
      // A table becomes an array only if its nonzero length equals its entry count. {10,20} gives
      // [10,20]; {10,20,x=1} has length 2 but 3 entries and becomes an object with the keys "1",
      // "2" and "x"; an empty table becomes {}.
      if (static_cast<lua_Integer>(count) != n) sequence = false;
      if (sequence) {
        nlohmann::json list = nlohmann::json::array();
        for (lua_Integer i = 1; i <= n; ++i) {
          lua_rawgeti(L, index, i);
          list.push_back(ToNlohmann(L, -1, depth + 1));
          lua_pop(L, 1);
        }
        return list;
      }
      nlohmann::json object = nlohmann::json::object();
      lua_pushnil(L);
      while (lua_next(L, index) != 0) {
        // Fields of script instances and tables; functions and the class's own keys are not data.
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) != LUA_TFUNCTION) {
          std::size_t kn = 0;
          const char* k = lua_tolstring(L, -2, &kn);
          const std::string key(k, kn);
          if (key.rfind("__", 0) != 0 && lua_type(L, -1) != LUA_TUSERDATA) object[key] = ToNlohmann(L, -1, depth + 1);
          else if (key.rfind("__", 0) != 0 && !script_host::IsHostRef(L, -1)) object[key] = ToNlohmann(L, -1, depth + 1);
        } else if (lua_type(L, -2) == LUA_TNUMBER) {
          // The key is converted from a copy, as turning it into a string in place would confuse
          // lua_next.
          lua_pushvalue(L, -2);
          const std::string key = luaL_tolstring(L, -1, nullptr);
          lua_pop(L, 2);
          object[key] = ToNlohmann(L, -1, depth + 1);
        }
        lua_pop(L, 1);
      }
      return object;
    }
    default: luaL_error(L, "JsonMapper.ToJson: a %s has no JSON form", luaL_typename(L, index));
  }
  return nullptr;
}
}  // namespace

int ToObjectText(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    PushJson(L, ParseArgument(L, 1));
    return 1;
  });
}

int ToObject(lua_State* L) {
  if (lua_gettop(L) < 2) return ToObjectText(L);
  return script_host::Guarded(L, [](lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const JsonValue doc = ParseArgument(L, 2);
    const TypeInfo* host = script_host::HostClassType(L, 1);
    if (host != nullptr) {
      if (host->Script().pushDefault == nullptr) {
        return luaL_error(L, "JsonMapper.ToObject: %s cannot be made from JSON", host->Name().c_str());
      }
      host->Script().pushDefault(L);
    } else {
      if (!ScriptDomain::From(L).IsScriptClass(L, 1)) return luaL_argerror(L, 1, "a script class or a host value type expected");
      // A script instance with default fields: the constructor does not run.
      lua_newtable(L);
      lua_pushvalue(L, 1);
      lua_setmetatable(L, -2);
    }
    AssignMembers(L, lua_gettop(L), doc);
    return 1;
  });
}

int ToJson(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    // nlohmann::json keeps object keys sorted, so the text does not depend on Lua's traversal
    // order. dump() throws on strings that are not valid UTF-8.
    const std::string text = ToNlohmann(L, 1, 0).dump();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
  });
}
}  // namespace json_mapper
