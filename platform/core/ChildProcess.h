#pragma once
// A program started as a child process with an argument vector (no shell reads it), its
// descriptors set up as asked (the parent's own, /dev/null, a file, or a pipe to this process).
// The object owns the child: a child still running when it goes is killed (SIGKILL) and reaped,
// unless Detach() handed it to a reaper first.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/UniqueFd.h"

class ChildProcess {
 public:
  // What one of the child's descriptors is.
  struct Stream {
    enum class Kind { kInherit, kNull, kReadFile, kWriteFile, kAppendFile, kPipe };
    Kind kind = Kind::kInherit;
    std::string path;

    static Stream Null() { return {Kind::kNull, {}}; }
    static Stream ReadFrom(std::string path) { return {Kind::kReadFile, std::move(path)}; }
    // Created when missing (mode 0600) and emptied first.
    static Stream WriteTo(std::string path) { return {Kind::kWriteFile, std::move(path)}; }
    // Created when missing (mode 0600); what is written goes to the end.
    static Stream AppendTo(std::string path) { return {Kind::kAppendFile, std::move(path)}; }
    // A pipe: this process writes the child's descriptor 0 and reads any other one.
    static Stream Pipe() { return {Kind::kPipe, {}}; }
  };

  struct Options {
    // By the child's descriptor number; 0, 1 and 2 not named here are this process's own.
    std::map<int, Stream> streams;
    // "NAME=value" entries put in front of this process's environment, so they win over it.
    std::vector<std::string> environment;
    // argv[0] is looked up on PATH when it has no '/'.
    bool searchPath = false;
  };

  // The exit status of a child that did not exit normally (ended by a signal).
  static constexpr int kSignalled = -1;

  // `argv[0]` is the program. std::runtime_error when it cannot be started.
  ChildProcess(const std::vector<std::string>& argv, const Options& options);
  // With this process's own descriptors and environment.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // This process's end of the pipe on the child's descriptor `childFd`; -1 when there is none.
  int pipe(int childFd) const;
  // Closes this process's end (the child sees the end of its input, or a broken pipe).
  void ClosePipe(int childFd);

  // Whether it still runs; reaps it when it has ended.
  bool Running();
  // Its exit status once it ends within `patience`; nothing when it still runs then.
  [[nodiscard]] std::optional<int> WaitFor(std::chrono::milliseconds patience);
  // Waits as long as it takes; the exit status (kSignalled when a signal ended it).
  int Wait();
  // Sends `signal` and waits for the end.
  int StopWith(int signal);
  // SIGKILL and the reap; nothing when it has ended already.
  void Kill();
  // Lets it run on after this object goes; a thread of its own reaps it when it ends.
  void Detach();

 private:
  void Reaped(int status);

  pid_t pid_ = -1;
  std::optional<int> status_;
  std::map<int, UniqueFd> pipes_;
};
