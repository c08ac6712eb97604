#include "platform/script/BoundedLibraries.h"

namespace script_host {

void InstallBoundedLibraries(lua_State* L) {
  InstallBoundedStringFunctions(L);
  InstallBoundedTableFunctions(L);
}

}  // namespace script_host
