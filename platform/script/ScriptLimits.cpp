/*
 * Finds the domain of the given Lua state and hands it the check, so callers need no
 * ScriptDomain.h.
 */
#include "platform/script/ScriptLimits.h"

#include "platform/script/ScriptDomain.h"

namespace script_host {

void CheckStop(lua_State* L) { ScriptDomain::From(L).CheckStop(L); }

void CheckAllocation(lua_State* L, std::size_t bytes, const char* what) {
  ScriptDomain::From(L).CheckAllocation(L, bytes, what);
}

}  // namespace script_host
