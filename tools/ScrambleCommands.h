#pragma once
// `shell-tool scramble` and `shell-tool unscramble`: the configuration scrambler on files.
#include "tools/ToolCommand.h"

ToolCommand ScrambleCommand();
ToolCommand UnscrambleCommand();
