#pragma once
// SIGINT and SIGTERM while frames run. The handler only notes the signal; the frame loop ends at
// its next frame, so the engine, the asset service and the data folder's lock are released in
// order, as at any other end. A second signal of either kind ends the process at once (the
// handlers reset themselves), for a frame that never comes back.
#include <csignal>
#include <string>

class StopSignal {
 public:
  // Installs the handlers; the object restores the ones before when it goes. One at a time.
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // The signal received while the handlers were installed, or 0.
  static int Received();
  // "SIGINT", "SIGTERM", else "signal N".
  static std::string Name(int signal);
  // 128 + signal: how a shell reports an end by that signal (130, 143).
  static int ExitCode(int signal) { return 128 + signal; }

 private:
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
};
