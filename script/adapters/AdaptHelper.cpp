#include "script/adapters/AdaptHelper.h"

#include <lauxlib.h>
#include <lua.h>

#include <stdexcept>


namespace {
// The full name of the script type's first host base class, else of its first host interface,
// else "".
std::string HostNameOf(lua_State* L, const ScriptType& type) {
  const int top = lua_gettop(L);
  luaL_checkstack(L, 4, "method lookup");
  lua_rawgeti(L, LUA_REGISTRYINDEX, type.ref);
  const int cls = lua_gettop(L);
  std::string name;
  if (lua_getfield(L, cls, "__hostBase") == LUA_TTABLE && lua_getfield(L, -1, "__name") == LUA_TSTRING) {
    name = lua_tostring(L, -1);
  }
  lua_settop(L, cls);
  // The first host interface, declared by the class or else by its nearest script base that has one.
  while (name.empty() && lua_istable(L, cls)) {
    if (lua_getfield(L, cls, "__interfaces") == LUA_TTABLE && lua_rawgeti(L, -1, 1) == LUA_TTABLE &&
        lua_getfield(L, -1, "__name") == LUA_TSTRING) {
      name = lua_tostring(L, -1);
    }
    lua_settop(L, cls);
    lua_pushliteral(L, "__base");
    lua_rawget(L, cls);
    lua_replace(L, cls);
  }
  lua_settop(L, top);
  return name;
}
}  // namespace

const ScriptMethod& AdaptHelper::GetMethod(ScriptDomain& domain, const ScriptType& type, AdaptMethod& m) {
  if (m.Method) return m.Method;
  m.Method = domain.FindMethod(type, m.Name, m.ParamCount);
  if (m.Method) return m.Method;
  throw std::runtime_error("can't find the method: " + type.fullName + "." + m.Name + ":" +
                           HostNameOf(domain.Stack(), type) + ", paramCount=" + std::to_string(m.ParamCount));
}
