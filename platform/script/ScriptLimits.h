#pragma once
#include <cstddef>
struct lua_State;
namespace script_host {
// Raises the pending stop as a Lua error when the running call has passed its script-call-limit or the
// domain's deadline; does nothing otherwise. Cheap enough for every few thousand steps of a long C function.
void CheckStop(lua_State* L);
// Raises a Lua error naming `what` and the size when `bytes` more would pass the domain's memory budget
// during a script call (or a sane maximum); does nothing otherwise. Reserves nothing.
void CheckAllocation(lua_State* L, std::size_t bytes, const char* what);
}  // namespace script_host
