#pragma once
// A built program left running: stdin from /dev/null, stdout read line by line through a pipe,
// stderr into a file (or this process's stderr when none is named). Killed (SIGKILL) and reaped when the object goes and it still runs.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ChildProcess.h"

namespace test_support {

class PipedProcess {
 public:
  PipedProcess(const std::string& program, const std::vector<std::string>& args, const std::string& errFile = "")
      : child_(Argv(program, args), Options(errFile)) {}

  // The next line of output (without its line break); nothing at the end of the output or when
  // none comes within `patience`.
  std::optional<std::string> NextLine(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
      if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd readable{child_.pipe(1), POLLIN, 0};
      if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      const ssize_t got = ::read(child_.pipe(1), chunk, sizeof chunk);
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Sends the signal and waits for the exit status.
  int StopWith(int signal) { return child_.StopWith(signal); }
  // The exit status once it exits; -1 when it ended otherwise (a signal).
  int Wait() { return child_.Wait(); }

 private:
  static std::vector<std::string> Argv(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
  static ChildProcess::Options Options(const std::string& errFile) {
    ChildProcess::Options options;
    options.streams[0] = ChildProcess::Stream::Null();
    options.streams[1] = ChildProcess::Stream::Pipe();
    if (!errFile.empty()) options.streams[2] = ChildProcess::Stream::WriteTo(errFile);
    return options;
  }

  ChildProcess child_;
  std::string buffer_;
};

}  // namespace test_support
