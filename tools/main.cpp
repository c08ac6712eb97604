// shell-tool: operator commands for building and publishing what the shell loads.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/BuildContentCommand.h"
#include "tools/ModuleCommands.h"
#include "tools/ScrambleCommands.h"
#include "tools/ServeCommand.h"
#include "tools/ToolCommand.h"

namespace {

// Adding a command is one line here.
const std::vector<ToolCommand>& Commands() {
  static const std::vector<ToolCommand> commands = {
      ScrambleCommand(),
      UnscrambleCommand(),
      BuildContentCommand(),
      ServeCommand(),
      KeygenCommand(),
      PackModuleCommand(),
      LuaApiCommand(),
  };
  return commands;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

void PrintCommandList(std::FILE* out) {
  std::fprintf(out, "usage: shell-tool <command> [args]\n\ncommands:\n");
  for (const ToolCommand& command : Commands()) {
    std::fprintf(out, "  %-14s %s\n", command.name, command.summary);
  }
  std::fprintf(out, "\n`shell-tool <command> --help` describes one command; `shell-tool --version` prints the version.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintCommandList(stderr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "--version") {
    std::printf("shell-tool %s\n", SHELL_VERSION);
    return 0;
  }
  if (IsHelp(name) || name == "help") {
    PrintCommandList(stdout);
    return 0;
  }
  const ToolCommand* command = nullptr;
  for (const ToolCommand& candidate : Commands()) {
    if (name == candidate.name) command = &candidate;
  }
  if (command == nullptr) {
    std::fprintf(stderr, "shell-tool: unknown command '%s' (see shell-tool --help)\n",
                 name.c_str());
    return 2;
  }
  const std::vector<std::string> args(argv + 2, argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--") break;  // what follows is operands, even if it looks like --help
    if (IsHelp(arg)) {
      std::fputs(command->usage, stdout);
      return 0;
    }
  }
  try {
    return command->run(args);
  } catch (const std::exception& e) {
    // Commands report their expected failures themselves; this is for the unexpected ones.
    std::fprintf(stderr, "shell-tool %s: %s\n", command->name, e.what());
    return 1;
  }
}
