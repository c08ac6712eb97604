#pragma once
struct lua_State;

namespace script_host {

// Replaces the standard functions that can run long inside one call without executing a Lua
// instruction (repeats, moves, joins, sorts, pattern matching, chunks read from a C function) with
// versions that look at the
// watchdog while they run and ask the memory budget before they grow a buffer. Results, argument
// checks and error texts stay those of the standard library. Needs the string and table
// libraries opened; for a domain's state only (the checks find the domain through the state).
void InstallBoundedLibraries(lua_State* L);

// The two halves, each over its opened library table.
void InstallBoundedStringFunctions(lua_State* L);
void InstallBoundedTableFunctions(lua_State* L);

}  // namespace script_host
