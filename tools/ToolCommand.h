#pragma once
// One shell-tool command as listed in the command table of tools/main.cpp.
#include <string>
#include <vector>

struct ToolCommand {
  const char* name;
  const char* summary;  // one line, for `shell-tool --help`
  const char* usage;    // full text, for `shell-tool NAME --help`
  // Receives the arguments after the command name; returns the exit status
  // (0 done, 1 failed, 2 bad usage).
  int (*run)(const std::vector<std::string>& args);
};
