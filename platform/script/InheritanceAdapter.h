#pragma once
#include <lua.h>

namespace script_host {
// Gives a new script instance (slot `instance`) of class `cls` its host companion: the adapter
// object made by the inheritance adapter registered for the class's host base or interface.
void CreateCompanion(lua_State* L, int instance, int cls);
}  // namespace script_host
