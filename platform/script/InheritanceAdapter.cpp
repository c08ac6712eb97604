#include "platform/script/InheritanceAdapter.h"

namespace script_host {
void CreateCompanion(lua_State*, int, int) {}
}  // namespace script_host
