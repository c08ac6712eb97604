#pragma once
// The host interfaces and classes script classes implement or derive from through an adapter,
// with their script-visible names. Include this wherever one of them crosses into script code,
// so that every file sees the same conversion.
#include "platform/lang/Collections.h"
#include "platform/lang/Comparers.h"
#include "platform/lang/Exception.h"
#include "platform/lang/StateMachineRunner.h"
#include "platform/proto/IMessage.h"
#include "platform/script/InstanceLink.h"

SHELL_SCRIPT_ADAPTED(IMessage, "IMessage");
SHELL_SCRIPT_ADAPTED(Exception, "Exception");
SHELL_SCRIPT_ADAPTED(IOException, "IOException");
SHELL_SCRIPT_ADAPTED(IComparer, "IComparer");
SHELL_SCRIPT_ADAPTED(IComparableInstance, "IComparable");
SHELL_SCRIPT_ADAPTED(IEquatableInstance, "IEquatable");
SHELL_SCRIPT_ADAPTED(DoubleEqualityComparer, "EqualityComparerDouble");
SHELL_SCRIPT_ADAPTED(SingleEqualityComparer, "EqualityComparerSingle");
SHELL_SCRIPT_ADAPTED(NullableDoubleEqualityComparer, "EqualityComparerNullableDouble");
SHELL_SCRIPT_ADAPTED(NullableSingleEqualityComparer, "EqualityComparerNullableSingle");
SHELL_SCRIPT_ADAPTED(IAsyncStateMachine, "IAsyncStateMachine");
SHELL_SCRIPT_ADAPTED(IEnumerable, "IEnumerable");
SHELL_SCRIPT_ADAPTED(ICollection, "ICollection");
SHELL_SCRIPT_ADAPTED(IByteEnumerable, "IEnumerableByte");

// The type registry's entry for an adapted host type: the class table script classes name as
// their base or interface.
template <class T>
const TypeInfo& AdaptedTypeInfo() {
  return TypeRegistry::Instance().DefineScriptType(ScriptAdapted<T>::name);
}

// Nullable numbers: nil or a number.
template <class T>
struct LuaArg<std::optional<T>, std::enable_if_t<std::is_floating_point_v<T>>> {
  static bool Check(lua_State* L, int i) { return lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TNUMBER; }
  static std::optional<T> Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return std::nullopt;
    return static_cast<T>(luaL_checknumber(L, i));
  }
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v) lua_pushnumber(L, static_cast<lua_Number>(*v));
    else lua_pushnil(L);
  }
  static std::string Name() { return "number?"; }
};

// String dictionaries (an exception's data) are Lua tables of strings.
template <>
struct LuaArg<std::map<std::string, std::string>> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  static std::map<std::string, std::string> Get(lua_State* L, int i);
  static void Push(lua_State* L, const std::map<std::string, std::string>& v);
  static std::string Name() { return "table<string, string>"; }
};
