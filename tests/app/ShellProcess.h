/*
 * Runs the shell program as a child process so that a test can type lines, wait for output and
 * collect the exit status. The constructor starts the child with one pipe per direction. Send
 * writes to the first; WaitFor drains the second into output_ and moves scanned_ past each match,
 * so successive waits must match in order. Wait reaps the child and sets exited_, which tells the
 * destructor that nothing is left to kill.
 */
#pragma once
// The `shell` executable as a child process with pipes on stdin and stdout (stderr is dropped).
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

extern char** environ;

class ShellProcess {
 public:
  explicit ShellProcess(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // If the child kept this write end of its own stdin, it would not see end of input when the
    // parent closes its copy.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> argv{SHELL_APP_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // These pointers refer into argv, which must not change until the spawn has returned.
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, SHELL_APP_PATH, &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // With this end still open here, read would not report end of output after the child exits.
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    if (rc != 0) throw std::runtime_error("cannot start the shell");
  }
  ~ShellProcess() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      // Reaps the killed child, which would otherwise stay a zombie.
      waitpid(pid_, nullptr, 0);
    }
    close(stdout_);
  }

  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(stdin_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Reads until the output holds `text` or the bound passes; returns whether it appeared.
  bool WaitFor(const std::string& text, int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (output_.find(text, scanned_) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{stdout_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[4096];
      const ssize_t n = read(stdout_, buffer, sizeof buffer);
      if (n <= 0) return output_.find(text, scanned_) != std::string::npos;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    // A 5-byte match at offset 10 makes the next search start at 15.
    scanned_ = output_.find(text, scanned_) + text.size();
    return true;
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    // -1 stands for a child ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& Output() const { return output_; }

 private:
  pid_t pid_ = 0;
  int stdin_ = -1;
  int stdout_ = -1;
  bool exited_ = false;
  std::string output_;
  std::size_t scanned_ = 0;
};

