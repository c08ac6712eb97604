#pragma once
// A built program run to its end: arguments, stdin from a file, stdout and stderr into files.
// Used for shell-tool runs that the suites check by exit code and output.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

struct ProgramIo {
  std::string in = "/dev/null";
  std::string out = "/dev/null";
  std::string err = "/dev/null";
  // Appends to `out` and `err` instead of replacing them (one file may take both).
  bool append = false;
  // Added in front of this process's environment, so they win over what it has.
  std::vector<std::string> environment = {};
};

// The program's exit code once it ends; -1 when it did not exit normally. Throws when it cannot
// start, so the test that asked for it fails with the reason.
inline int RunProgram(const std::string& program, const std::vector<std::string>& args, const ProgramIo& io = {}) {
  const int outFlags = O_WRONLY | O_CREAT | (io.append ? O_APPEND : O_TRUNC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, io.in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, io.out.c_str(), outFlags, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, io.err.c_str(), outFlags, 0600);
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::vector<std::string> env = io.environment;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  std::vector<char*> cenv;
  for (std::string& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("could not start " + program);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace test_support
