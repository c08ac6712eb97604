#pragma once
// `shell-tool build-content`: turns a folder of assets into zip bundles and a content catalog.
#include "tools/ToolCommand.h"

ToolCommand BuildContentCommand();
