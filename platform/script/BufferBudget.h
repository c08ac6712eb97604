#pragma once
#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <cstddef>
#include <limits>

#include "platform/script/ScriptLimits.h"

namespace script_host {

// Asks the memory budget before a luaL_Buffer grows to take `more` bytes: the buffer's next size
// is about one and a half times the present one, or what it must hold.
inline void CheckBufferGrowth(lua_State* L, const luaL_Buffer& b, std::size_t more, const char* what) {
  if (more <= b.size - b.n) return;
  const std::size_t needed =
      more > std::numeric_limits<std::size_t>::max() - b.n ? std::numeric_limits<std::size_t>::max() : b.n + more;
  CheckAllocation(L, std::max(needed, b.size / 2 * 3), what);
}

}  // namespace script_host
