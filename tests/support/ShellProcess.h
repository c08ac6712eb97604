#pragma once
// The built `shell` as a child process: stdin and stdout on pipes, stderr into a file, read with
// bounded waits. Killed (SIGKILL) when the object goes and it still runs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/FileIo.h"

extern char** environ;

namespace test_support {

class ShellProcess {
 public:
  explicit ShellProcess(const std::vector<std::string>& args, const std::string& stderrPath = "/dev/null") {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<std::string> argv{SHELL_APP_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, SHELL_APP_PATH, &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    if (rc != 0) throw std::runtime_error("cannot start the shell");
  }
  ~ShellProcess() {
    if (stdin_ >= 0) ::close(stdin_);
    Kill();
    ::close(stdout_);
  }
  ShellProcess(const ShellProcess&) = delete;
  ShellProcess& operator=(const ShellProcess&) = delete;

  [[nodiscard]] bool Send(const std::string& line) { return FileIo::WriteAll(stdin_, line + "\n"); }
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
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        Kill();
        Drain(0);
        ADD_FAILURE() << "the shell did not exit within " << seconds << " s and was killed";
        return kTimedOut;
      }
      // Reading keeps the stdout pipe from filling while the child runs; the pause covers a closed pipe.
      if (!ReadSome(std::chrono::steady_clock::now() + std::chrono::milliseconds(20))) ::poll(nullptr, 0, 20);
    }
    exited_ = true;
    Drain(0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Kill() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      exited_ = true;
    }
  }
  const std::string& Output() const { return output_; }

 private:
  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{stdout_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = 0;
  int stdin_ = -1;
  int stdout_ = -1;
  bool exited_ = false;
  std::string output_;
  std::size_t scanned_ = 0;
};

}  // namespace test_support
