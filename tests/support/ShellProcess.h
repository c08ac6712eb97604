#pragma once
// The built `shell` as a child process: stdin and stdout on pipes, stderr into a file, read with
// bounded waits. Killed (SIGKILL) when the object goes and it still runs.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/core/ChildProcess.h"
#include "platform/core/FileIo.h"

namespace test_support {

class ShellProcess {
 public:
  explicit ShellProcess(const std::vector<std::string>& args, const std::string& stderrPath = "/dev/null")
      : child_(Argv(args), Options(stderrPath)) {}
  ShellProcess(const ShellProcess&) = delete;
  ShellProcess& operator=(const ShellProcess&) = delete;

  [[nodiscard]] bool Send(const std::string& line) { return FileIo::WriteAll(child_.pipe(0), line + "\n"); }
  // Reads until the output (after what earlier waits consumed) holds `text`, or the bound passes.
  bool WaitFor(const std::string& text, int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (output_.find(text, scanned_) == std::string::npos) {
      if (!ReadSome(deadline)) return false;
    }
    scanned_ = output_.find(text, scanned_) + text.size();
    return true;
  }
  // Reads what arrives within `milliseconds`, for checks that something did not happen.
  void Drain(int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (ReadSome(deadline)) {
    }
  }
  // Waits at most `seconds` for the exit; a shell still running then is killed, the test fails
  // with that reason and kTimedOut is returned, so a hung child cannot stall the suite.
  static constexpr int kTimedOut = -2;
  int Wait(int seconds = 90) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (child_.Running()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        Kill();
        Drain(0);
        ADD_FAILURE() << "the shell did not exit within " << seconds << " s and was killed";
        return kTimedOut;
      }
      // Reading keeps the stdout pipe from filling while the child runs; the pause covers a closed pipe.
      if (!ReadSome(std::chrono::steady_clock::now() + std::chrono::milliseconds(20))) ::poll(nullptr, 0, 20);
    }
    Drain(0);
    return child_.Wait();
  }
  void Kill() { child_.Kill(); }
  // Sends `signal` to the running shell; Wait() then reads how it ended.
  void Signal(int signal) { ::kill(child_.pid(), signal); }
  // Ends the shell's stdin: it reads the end of its input.
  void CloseInput() { child_.ClosePipe(0); }
  const std::string& Output() const { return output_; }

 private:
  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{child_.pipe(1), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(child_.pipe(1), buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  static std::vector<std::string> Argv(const std::vector<std::string>& args) {
    std::vector<std::string> argv{SHELL_APP_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
  static ChildProcess::Options Options(const std::string& stderrPath) {
    ChildProcess::Options options;
    options.streams[0] = ChildProcess::Stream::Pipe();
    options.streams[1] = ChildProcess::Stream::Pipe();
    options.streams[2] = ChildProcess::Stream::AppendTo(stderrPath);
    return options;
  }

  ChildProcess child_;
  std::string output_;
  std::size_t scanned_ = 0;
};

}  // namespace test_support
