#pragma once
// A built program run to its end: arguments, stdin from a file, stdout and stderr into files.
// Used for shell-tool runs that the suites check by exit code and output.
#include <string>
#include <vector>

#include "platform/core/ChildProcess.h"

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
  using Stream = ChildProcess::Stream;
  ChildProcess::Options options;
  options.streams[0] = Stream::ReadFrom(io.in);
  options.streams[1] = io.append ? Stream::AppendTo(io.out) : Stream::WriteTo(io.out);
  options.streams[2] = io.append ? Stream::AppendTo(io.err) : Stream::WriteTo(io.err);
  options.environment = io.environment;
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return ChildProcess(argv, options).Wait();
}

}  // namespace test_support
