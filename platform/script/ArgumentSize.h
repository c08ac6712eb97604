#pragma once
#include <cstddef>
#include <cstdint>

struct lua_State;

namespace script_host {
// Before the host copies argument `arg` of the running C function (a list of `count` items of
// `each` bytes, a string of `count` bytes): raises "not enough memory: argument #N to 'name' (...)"
// when the copy would pass the memory budget or the largest host allocation, and a bad-argument
// error for a negative count.
void CheckArgumentSize(lua_State* L, int arg, std::int64_t count, std::size_t each, const char* kind);
}  // namespace script_host
