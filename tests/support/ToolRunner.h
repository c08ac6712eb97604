#pragma once
// Runs the built shell-tool with arguments and waits for it; output goes to files beside `scratch`.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"

inline int RunShellTool(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
  const std::string out = (scratch / "tool.log").string();
  return test_support::RunProgram(SHELL_TOOL_PATH, args, {.out = out, .err = out, .append = true});
}
