#pragma once
#include <string>

// The whole script-facing API of the type registry as Lua language-server annotations
// (---@class, ---@field, ---@param, ---@return, ---@enum), in type-name order.
std::string GenerateLuaApi();
