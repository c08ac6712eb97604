#include "platform/script/ScriptLimits.h"

#include <lauxlib.h>
#include <lua.h>

#include <cstdio>

#include "platform/script/ScriptDomain.h"

namespace script_host {
namespace {
// No single allocation a script asks the host for may pass this, with or without a budget.
constexpr std::size_t kSaneMaximum = std::size_t{1} << 30;
}  // namespace

void CheckStop(lua_State* L) { ScriptDomain::From(L).RaiseIfStopDue(L); }

void CheckAllocation(lua_State* L, std::size_t bytes, const char* what) {
  ScriptDomain& domain = ScriptDomain::From(L);
  const std::size_t limit = domain.MemoryLimit();
  const std::size_t used = domain.MemoryUsed();
  char text[200];
  if (domain.InScriptCall() && limit > 0 && (used > limit || bytes > limit - used)) {
    std::snprintf(text, sizeof text, "not enough memory: %s needs %zu bytes more than the script-memory-limit of %zu bytes leaves",
                  what, bytes, limit);
  } else if (bytes > kSaneMaximum) {
    std::snprintf(text, sizeof text, "not enough memory: %s needs %zu bytes, more than the %zu bytes one call may ask for",
                  what, bytes, kSaneMaximum);
  } else {
    return;
  }
  luaL_error(L, "%s", text);
}

}  // namespace script_host
