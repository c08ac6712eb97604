/*
 * Maps each supported C++ type to a LuaArg specialization picked by the compiler, so that binding
 * code can test, read, push and name values in one uniform way. Check and Get are not the same
 * test: an out-of-range integer passes Check and fails in Get, while the luaL_check functions let
 * Get take a numeric string that Check refuses. Optionals, handles and vectors reuse the
 * specialization of the type they hold. Types meant for one direction only leave out the members
 * of the other.
 */
#pragma once
// Conversions between C++ parameter and result types and Lua stack slots, chosen at compile time.
// Check() answers whether a slot fits (overload resolution), Get() reads or raises a "bad argument"
// error, Push() pushes a result, Name() gives the language-server type name.
#include <lua.h>
#include <lauxlib.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/Value.h"
#include "platform/script/ArgumentSize.h"
#include "platform/script/HostObjects.h"

// Declares a C++ struct as a script value type (copied into Lua) under a script-visible name.
template <class T>
struct ScriptValueType : std::false_type {};
// Specializes ScriptValueType for T, which switches on the LuaArg specialization for value types
// below. Use it at global scope and before anything instantiates LuaArg<T>, since a specialization
// must be declared before its first use. The static reference makes DefineScriptType run once, on
// the first call of Type().
#define SHELL_SCRIPT_VALUE_TYPE(T, NAME)                                                          \
  template <>                                                                                     \
  struct ScriptValueType<T> : std::true_type {                                                    \
    static const TypeInfo& Type() {                                                               \
      static const TypeInfo& type = TypeRegistry::Instance().DefineScriptType(NAME);              \
      return type;                                                                                \
    }                                                                                             \
  }

// Declares a C++ enumeration under a script-visible name (its values are bound as integers).
template <class T>
struct ScriptEnumName {
  static constexpr const char* name = "integer";
};
#define SHELL_SCRIPT_ENUM(T, NAME)              \
  template <>                                   \
  struct ScriptEnumName<T> {                    \
    static constexpr const char* name = NAME;   \
  }


// Left undefined, so that a type without a specialization fails to compile. The second parameter
// carries the enable_if conditions.
template <class T, class = void>
struct LuaArg;

// Strips the reference and top-level const, so const std::string& and std::string share one
// specialization. The const in const char* belongs to the pointee and stays.
template <class T>
using LuaArgOf = LuaArg<std::remove_cv_t<std::remove_reference_t<T>>>;

template <>
struct LuaArg<bool> {
  // Only real booleans fit: nil and 0 are refused instead of being read by Lua's truthiness.
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
  static bool Get(lua_State* L, int i) {
    luaL_checktype(L, i, LUA_TBOOLEAN);
    return lua_toboolean(L, i) != 0;
  }
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
  static std::string Name() { return "boolean"; }
};

template <class T>
struct LuaArg<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  // Accepts 3 and 3.0 but not 3.5 or the string "3". The range of T is not looked at, so 300
  // passes for a uint8_t and is refused in Get.
  static bool Check(lua_State* L, int i) {
    if (lua_isinteger(L, i)) return true;
    if (lua_type(L, i) != LUA_TNUMBER) return false;
    const lua_Number n = lua_tonumber(L, i);
    return std::floor(n) == n;
  }
  // Integers and integral floats; anything else is a "bad argument" error.
  static T Get(lua_State* L, int i) {
    const lua_Integer v = luaL_checkinteger(L, i);
    if constexpr (sizeof(T) < sizeof(lua_Integer) || std::is_unsigned_v<T>) {
      // For uint8_t, 300 exceeds 255 and -1 lies below 0, so both raise. The v >= 0 test is there
      // for signed types: -5 as int8_t turns into a huge unsigned number in the second comparison,
      // yet it is in range and must pass.
      if (v < static_cast<lua_Integer>(std::numeric_limits<T>::min()) ||
          (static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()) && v >= 0)) {
        luaL_argerror(L, i, "integer out of range");
      }
    }
    return static_cast<T>(v);
  }
  static void Push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
  static std::string Name() { return "integer"; }
};

template <class T>
struct LuaArg<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
  static T Get(lua_State* L, int i) { return static_cast<T>(luaL_checknumber(L, i)); }
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static std::string Name() { return "number"; }
};

template <class T>
struct LuaArg<T, std::enable_if_t<std::is_enum_v<T>>> {
  static bool Check(lua_State* L, int i) { return LuaArg<std::int64_t>::Check(L, i); }
  static T Get(lua_State* L, int i) { return static_cast<T>(luaL_checkinteger(L, i)); }
  static void Push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
  static std::string Name() { return ScriptEnumName<T>::name; }
};

template <>
struct LuaArg<std::string> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::string Get(lua_State* L, int i) {
    std::size_t n = 0;
    const char* s = luaL_checklstring(L, i, &n);
    // The size check comes before the copy, so that no C++ memory is taken for a string it
    // refuses. n is the byte length and counts embedded zeros.
    script_host::CheckArgumentSize(L, i, static_cast<std::int64_t>(n), 1, "string");
    return std::string(s, n);
  }
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
  static std::string Name() { return "string"; }
};

template <>
struct LuaArg<std::string_view> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  // No copy is made: the view points into Lua's string and stays valid only while that string is
  // kept alive, for instance by its stack slot.
  static std::string_view Get(lua_State* L, int i) {
    std::size_t n = 0;
    const char* s = luaL_checklstring(L, i, &n);
    return std::string_view(s, n);
  }
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
  static std::string Name() { return "string"; }
};

// For results only: there is no Check or Get, so reading a const char* argument does not compile.
// A null pointer becomes nil.
template <>
struct LuaArg<const char*> {
  static void Push(lua_State* L, const char* v) {
    if (v) lua_pushstring(L, v);
    else lua_pushnil(L);
  }
  static std::string Name() { return "string"; }
};

template <>
struct LuaArg<std::optional<std::string>> {
  static bool Check(lua_State* L, int i) { return lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TSTRING; }
  static std::optional<std::string> Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return std::nullopt;
    return LuaArg<std::string>::Get(L, i);
  }
  static void Push(lua_State* L, const std::optional<std::string>& v) {
    if (v) lua_pushlstring(L, v->data(), v->size());
    else lua_pushnil(L);
  }
  static std::string Name() { return "string?"; }
};

// Byte arrays are Lua strings.
template <>
struct LuaArg<Bytes> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static Bytes Get(lua_State* L, int i) {
    std::size_t n = 0;
    const char* s = luaL_checklstring(L, i, &n);
    script_host::CheckArgumentSize(L, i, static_cast<std::int64_t>(n), 1, "string");
    return Bytes{std::vector<std::uint8_t>(s, s + n)};
  }
  static void Push(lua_State* L, const Bytes& v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data.data()), v.data.size());
  }
  static std::string Name() { return "string"; }
};

// Engine objects by pointer (nil allowed), by reference and by weak handle.
template <class T>
struct LuaArg<T*, std::enable_if_t<std::is_base_of_v<Object, std::remove_cv_t<T>>>> {
  using U = std::remove_cv_t<T>;
  // Both nil and an omitted argument fit. For objects, dynamic_cast tests the C++ class, so an
  // instance of a subclass of U fits as well.
  static bool Check(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return true;
    Object* o = script_host::ToObject(L, i);
    return o != nullptr && dynamic_cast<U*>(o) != nullptr;
  }
  static T* Get(lua_State* L, int i) { return script_host::OptObject<U>(L, i); }
  static void Push(lua_State* L, T* v) { script_host::PushObject(L, const_cast<U*>(v)); }
  static std::string Name() { return U::StaticType().Name() + "?"; }
};
// The reference form, for parameters that must be present: Check makes no exemption for nil, and
// the name has no "?". is_base_of needs T to be a complete type, so its class definition must come
// before the binding.
template <class T>
struct LuaArg<T, std::enable_if_t<std::is_base_of_v<Object, T>>> {
  static bool Check(lua_State* L, int i) {
    Object* o = script_host::ToObject(L, i);
    return o != nullptr && dynamic_cast<T*>(o) != nullptr;
  }
  static T& Get(lua_State* L, int i) { return *script_host::CheckObject<T>(L, i); }
  static void Push(lua_State* L, const T& v) { script_host::PushObject(L, const_cast<T*>(&v)); }
  static std::string Name() { return T::StaticType().Name(); }
};
template <class T>
struct LuaArg<Handle<T>> {
  static bool Check(lua_State* L, int i) { return LuaArg<T*>::Check(L, i); }
  static Handle<T> Get(lua_State* L, int i) { return Handle<T>(script_host::OptObject<T>(L, i)); }
  static void Push(lua_State* L, const Handle<T>& v) { script_host::PushObject(L, v.get()); }
  static std::string Name() { return T::StaticType().Name() + "?"; }
};

// An engine object by pointer where a destroyed one is missing, as nil is: for helpers that answer
// missing objects (false, "Null", nothing done) instead of refusing them.
template <class T>
struct MissingOr {
  T* object = nullptr;
};
// For arguments only, with no Push. Nil, an omitted argument and a destroyed object give a null
// pointer, a live object of class U gives its own pointer, and anything else is left to
// CheckObject.
template <class T>
struct LuaArg<MissingOr<T>> {
  using U = std::remove_cv_t<T>;
  static bool Check(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return true;
    bool destroyed = false;
    Object* o = script_host::ToObject(L, i, &destroyed);
    return destroyed || (o != nullptr && dynamic_cast<U*>(o) != nullptr);
  }
  static MissingOr<T> Get(lua_State* L, int i) {
    bool destroyed = false;
    if (lua_isnoneornil(L, i)) return {};
    script_host::ToObject(L, i, &destroyed);
    if (destroyed) return {};
    return {script_host::CheckObject<U>(L, i)};
  }
  static std::string Name() { return U::StaticType().Name() + "?"; }
};

// Value types and host records: copies.
template <class T>
struct LuaArg<T, std::enable_if_t<ScriptValueType<T>::value>> {
  static bool Check(lua_State* L, int i) { return script_host::ToValueBox<T>(L, i) != nullptr; }
  // Returns a reference to the boxed value, not a copy, so it is good only while the Lua value
  // stays alive.
  static const T& Get(lua_State* L, int i) {
    const T* v = script_host::ToValueBox<T>(L, i);
    if (v == nullptr) {
      const std::string expected = ScriptValueType<T>::Type().Name() + " expected, got " + luaL_typename(L, i);
      luaL_argerror(L, i, expected.c_str());
    }
    return *v;
  }
  static void Push(lua_State* L, const T& v) { script_host::PushValue(L, ScriptValueType<T>::Type(), v); }
  static std::string Name() { return ScriptValueType<T>::Type().Name(); }
};

// A type argument: the class table of a bound host class.
template <>
struct LuaArg<const TypeInfo*> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  static const TypeInfo* Get(lua_State* L, int i);
  static std::string Name() { return "table"; }
};

// Host arrays and lists become Lua sequences; host parameters that take them accept sequences.
template <class T>
struct LuaArg<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
  // Elements are not inspected, so overloads that differ only in the element type both fit the
  // same table.
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  static std::vector<T> Get(lua_State* L, int i) {
    luaL_checktype(L, i, LUA_TTABLE);
    // Each element is pushed above the list, so a negative index would point elsewhere inside the
    // loop.
    const int index = lua_absindex(L, i);
    std::vector<T> out;
    // The length may come from a script's __len: checked before anything is reserved.
    const lua_Integer n = luaL_len(L, index);
    script_host::CheckArgumentSize(L, i, static_cast<std::int64_t>(n), sizeof(T), "list");
    out.reserve(static_cast<std::size_t>(n));
    for (lua_Integer k = 1; k <= n; ++k) {
      lua_geti(L, index, k);
      out.push_back(LuaArgOf<T>::Get(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
  static void Push(lua_State* L, const std::vector<T>& v) {
    luaL_checkstack(L, 2, "host array");
    lua_createtable(L, static_cast<int>(v.size()), 0);
    lua_Integer k = 1;
    for (const T& item : v) {
      // An empty optional is pushed as nil, so its index stays unset while k still advances: {"a",
      // nullopt, "b"} fills 1 and 3.
      LuaArgOf<T>::Push(L, item);
      lua_seti(L, -2, k++);
    }
  }
  // Nests with the element type: a vector of vectors of int is named integer[][].
  static std::string Name() { return LuaArgOf<T>::Name() + "[]"; }
};

// Any boxed value (hook arguments, messages by name): through the domain's conversion.
template <>
struct LuaArg<Value> {
  // Fits every slot, even an absent one, so this type cannot decide between overloads.
  static bool Check(lua_State*, int) { return true; }
  static Value Get(lua_State* L, int i);
  static void Push(lua_State* L, const Value& v);
  static std::string Name() { return "any"; }
};
