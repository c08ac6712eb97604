#pragma once
// `shell-tool keygen`, `shell-tool pack-module` and `shell-tool lua-api`: the script module's keys,
// its packing and signing, and the script-facing API as editor annotations.
#include "tools/ToolCommand.h"

ToolCommand KeygenCommand();
ToolCommand PackModuleCommand();
ToolCommand LuaApiCommand();
