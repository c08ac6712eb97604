/*
 * Checks an argument's size before the host copies it, so that a refusal can name the argument and
 * the running function.
 */
#include "platform/script/ArgumentSize.h"

#include <lauxlib.h>
#include <lua.h>

#include <string>

#include "platform/core/HostAllocation.h"
#include "platform/script/ScriptLimits.h"

void script_host::CheckArgumentSize(lua_State* L, int arg, std::int64_t count, std::size_t each, const char* kind) {
  if (count < 0) luaL_argerror(L, arg, (std::string("a ") + kind + " of negative length").c_str());
  const std::size_t bytes = HostAllocation::Bytes(count, each);
  if (bytes <= 4096) return;  // nothing a budget refuses sensibly; keeps short strings cheap
  lua_Debug ar;
  const char* name = "?";
  // Level 0 is the running C function; the name stays "?" when Lua cannot tell how it was called.
  if (lua_getstack(L, 0, &ar) != 0 && lua_getinfo(L, "n", &ar) != 0 && ar.name != nullptr) name = ar.name;
  // 5000 one-byte units of kind "string" read "(a string of 5000)".
  const std::string what = "argument #" + std::to_string(arg) + " to '" + name + "' (a " + kind + " of " +
                           std::to_string(count) + (each == 1 ? "" : " items") + ")";
  CheckAllocation(L, bytes, what.c_str());
}
