#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/DesktopHost.h"

class ScreenFrontEnd;

// What a run's settings ask of its frame loop, read and checked once at start-up.
struct RunLimits {
  long frames = 0;       // --frames: stop after this many; 0 = no limit
  double seconds = 0;    // --seconds: stop after this long; 0 = no limit
  double frameRate = 0;  // --frame-rate: frames per second aimed for; 0 = unthrottled
};

// The start-up that `shell` and `shell run-module` share: the command line, --help, the options a
// command has no use for, the checked values of the run's settings, the desktop host and the
// screen. Every message starts with the command's name and every usage error exits with 2, so
// both commands answer a bad option in the same words.
class ShellStartup {
 public:
  // `command` opens every message ("shell", "shell run-module"); `usage` heads the --help text;
  // naming one of `notUsed` on the command line is a usage error, so nobody believes it took effect.
  ShellStartup(std::string command, std::string usage, std::vector<std::string> notUsed = {});

  // Checks the positional arguments; an exit code stops the start-up (after its message).
  using PositionalCheck = std::function<std::optional<int>(const std::vector<std::string>& positional)>;

  // Declares every layer's settings (ComposeShellSettings), parses the command line into
  // Settings::Current(), prints --help, runs `check`, refuses the options not used, reads the
  // run's settings and installs the desktop host. Returns the exit
  // code when the command ends here (0 after --help, 2 for a usage error), nullopt to go on.
  [[nodiscard]] std::optional<int> Begin(int argc, const char* const* argv, const PositionalCheck& check);

  // Prints "COMMAND: message (see COMMAND --help)" and returns 2.
  [[nodiscard]] int UsageError(const std::string& message) const;
  // Prints "COMMAND: message" and returns 2: a setting with a value of the wrong form.
  [[nodiscard]] int SettingError(const std::string& message) const;
  // Prints a line of the command's own on stderr, in the log's form (JSON with --json-log).
  static void PrintError(const std::string& text);

  // The screen (headless or a window, with screenshots); null after printing why it could not
  // be made (exit code 2).
  [[nodiscard]] std::unique_ptr<ScreenFrontEnd> OpenScreen() const;

  const RunLimits& limits() const { return limits_; }
  const std::vector<std::string>& positional() const { return positional_; }
  // The --host file's timed SDK events, checked; once.
  [[nodiscard]] std::vector<HostEvent> TakeHostEvents() { return std::move(hostEvents_); }

 private:
  std::optional<int> ReadRunSettings();

  std::string command_;
  std::string usage_;
  std::vector<std::string> notUsed_;
  std::vector<std::string> positional_;
  RunLimits limits_;
  std::vector<HostEvent> hostEvents_;
};
