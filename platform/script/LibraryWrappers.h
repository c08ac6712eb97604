#pragma once
struct lua_State;

namespace script_host {
// Replaces the base and coroutine functions the watchdog and the C stack must see into:
// coroutine.resume, wrap and close (the running thread, the nesting depth), xpcall (a handler that
// returns at once during a stop) and setmetatable (no finalizers).
void InstallBoundedLibraryWrappers(lua_State* L);
}  // namespace script_host
