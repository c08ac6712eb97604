// Every shell option through both commands that start frames, `shell` and `shell run-module`:
// each is taken with a valid value, and a value of the wrong form, out of range or not a number
// stops the start-up with the same message and exit code from either command.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/ShellPackage.h"
#include "tests/support/TestHttpServer.h"

namespace fs = std::filesystem;

namespace {
struct Result {
  int code = -1;
  std::string output;  // stdout and stderr together
};

class StartupOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("startup-options-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "data");
    module_ = Write("plain.lua", "local G = class('GameEntrance') function G.Initialize() Log.Info('module entered') end");
    host_ = Write("host.json", "{\"getDeviceBrand\": \"TestBrand\"}");
    // The shell's package: its version list is unavailable, so the flow waits at the retry
    // prompt until the frame limit ends the run.
    test_support::WriteShellPackage(dir_ / "shell-root", server_);
    server_.SetBody("/versionlist", "unavailable", 500);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // `command` is "shell" or "run-module"; the run is short and unthrottled unless the options
  // given say otherwise (a later option wins).
  Result Run(const std::string& command, const std::vector<std::string>& options,
             const std::vector<std::string>& environment = {}) {
    std::vector<std::string> args;
    if (command == "run-module") {
      args = {"run-module", module_};
    } else {
      args = {"--package", (dir_ / "shell-root" / "package").string()};
    }
    // --seconds bounds a run whose frame limit was lost.
    args.insert(args.end(), {"--data", (dir_ / "data").string(), "--frames", "2", "--frame-rate", "0", "--seconds", "20"});
    args.insert(args.end(), options.begin(), options.end());
    const std::string out = (dir_ / "out.log").string();
    fs::remove(out);
    Result result;
    result.code = test_support::RunProgram(SHELL_APP_PATH, args, {.out = out, .err = out, .append = true, .environment = environment});
    std::ifstream in(out, std::ios::binary);
    result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
  }

  fs::path dir_;
  std::string module_;
  std::string host_;
  test_support::TestHttpServer server_;
};

// What a run printed once it ran frames: the shell's exit line, the module's own log line.
std::string RanText(const std::string& command) {
  return command == "shell" ? "stopped: " : "module entered";
}
}  // namespace

// A valid value of every setting is taken by both commands, which then run their frames; the
// table must name every setting the shell has.
TEST_F(StartupOptions, EveryOptionTakesAValidValueInBothCommands) {
  const std::vector<std::pair<std::string, std::string>> valid = {
      {"help", "0"},
      {"json-log", "off"},
      {"max-frame-time", "0.05"},
      {"frame-rate", "1000"},
      {"host", "HOST"},
      {"seconds", "30"},
      {"frames", "3"},
      {"headless", "yes"},
      {"window", "off"},
      {"screen-size", "320x200"},
      {"safe-area", "20,0,10,0"},
      {"screenshot", "SHOTS"},
      {"screenshot-at", "0,1"},
      {"font", ""},
      {"package", "PACKAGE"},  // the module run has no use for the package, but it is no error
      {"data", "DIR"},
      {"opener", ""},  // run-module refuses it: see the next test
      {"connect-timeout", "3"},
      {"low-speed-timeout", "4.5"},
      {"low-speed-limit", "100"},
      {"max-document-size", "65536"},
      {"content-transfers", "4"},
      {"content-free-space", "1000000000"},
      {"content-key", ""},
      {"version-list-key", ""},
      {"installer-hosts", "dl.example.com"},
      {"module-key", ""},
      {"script-call-limit", "2"},
      {"script-memory-limit", "100000000"},
      {"log-collector", ""},
      {"aes-key", "0123456789abcdef"},
      {"aes-iv", "00112233445566778899aabbccddeeff"},
      {"net-max-frame", "1024"},
      {"net-max-backlog", "100000"},
      {"net-max-send-queue", "100000"},
      {"net-connect-timeout", "2.5"},
      {"net-status-serial", "0"},
  };
  std::vector<std::string> named;
  for (const auto& [name, value] : valid) named.push_back(name);
  // The settings the shell has are those its --help lists, in that order.
  const Result help = Run("shell", {"--help"});
  ASSERT_EQ(help.code, 0) << help.output;
  std::vector<std::string> all;
  for (std::size_t at = help.output.find("\n  --"); at != std::string::npos; at = help.output.find("\n  --", at + 1)) {
    const std::size_t start = at + 5;
    all.push_back(help.output.substr(start, help.output.find_first_of(" \n", start) - start));
  }
  EXPECT_EQ(named, all) << "the table lists every setting, in the order of the settings";

  for (const char* command : {"shell", "run-module"}) {
    for (const auto& [name, given] : valid) {
      if (name == "opener" && std::string(command) == "run-module") continue;
      std::string value = given == "HOST" ? host_ : given;
      if (given == "SHOTS") value = (dir_ / ("shots-" + std::string(command))).string();
      if (given == "DIR") value = (dir_ / (name + "-given")).string();
      if (given == "PACKAGE") value = (dir_ / "shell-root" / "package").string();
      std::vector<std::string> options{"--" + name + "=" + value};
      // Frame screenshots go to ./screenshots unless a folder is named.
      if (name == "screenshot-at") options.push_back("--screenshot=" + (dir_ / ("at-" + std::string(command))).string());
      const Result r = Run(command, options);
      EXPECT_EQ(r.code, 0) << command << " --" << name << "=" << value << "\n" << r.output;
      EXPECT_NE(r.output.find(RanText(command)), std::string::npos) << command << " --" << name << "\n" << r.output;
    }
  }
  EXPECT_TRUE(fs::exists(dir_ / "shots-shell")) << "the screenshot folder was made";
  EXPECT_TRUE(fs::exists(dir_ / "shots-run-module")) << "the screenshot folder was made";
  EXPECT_TRUE(fs::exists(dir_ / "at-shell" / "0001-frame-1.png")) << "frame 1 was taken";
  EXPECT_TRUE(fs::exists(dir_ / "at-run-module" / "0001-frame-1.png")) << "frame 1 was taken";
}

// A value that the start-up cannot use stops both commands alike: exit 2, the message naming the
// setting, and no frame run.
TEST_F(StartupOptions, BadValuesStopBothCommandsWithTheSameMessage) {
  const struct {
    std::vector<std::string> options;
    const char* message;  // the start of the message after "shell: " or "shell run-module: "
  } cases[] = {
      {{"--frames", "-5"}, "setting 'frames' (option --frames) must be a whole number from 0 to 2147483647, not \"-5\""},
      {{"--frames", "abc"}, "setting 'frames' (option --frames) must be a whole number from 0 to 2147483647, not \"abc\""},
      {{"--frames", "2147483648"}, "setting 'frames' (option --frames) must be a whole number from 0 to 2147483647, not \"2147483648\""},
      {{"--frames", "+3"}, "setting 'frames' (option --frames) must be a whole number from 0 to 2147483647, not \"+3\""},
      {{"--frames="}, "setting 'frames' (option --frames) must be a whole number from 0 to 2147483647, not \"\""},
      {{"--seconds", "-1"}, "setting 'seconds' (option --seconds) must be a non-negative number of seconds"},
      {{"--seconds", "1e3"}, "setting 'seconds' (option --seconds) must be a non-negative number of seconds"},
      {{"--frame-rate", "fast"}, "setting 'frame-rate' (option --frame-rate) must be a non-negative number such as 60 or 29.97, not \"fast\""},
      {{"--max-frame-time", "-0.1"}, "setting 'max-frame-time' (option --max-frame-time) must be a non-negative number of seconds"},
      {{"--json-log=maybe"}, "setting 'json-log' (option --json-log) must be on or off"},
      {{"--help=maybe"}, "setting 'help' (option --help) must be on or off"},
      {{"--headless=2"}, "setting 'headless' (option --headless) must be on or off"},
      {{"--window=sometimes"}, "setting 'window' (option --window) must be on or off"},
      {{"--screen-size", "big"}, "--screen-size takes WIDTHxHEIGHT in pixels"},
      {{"--screen-size", "8x8"}, "--screen-size takes sides of 16 to 16384 pixels"},
      {{"--safe-area", "1,2,3"}, "--safe-area takes four insets in pixels, LEFT,TOP,RIGHT,BOTTOM (such as 88,0,0,0), not '1,2,3'"},
      {{"--safe-area", "1,2,3,-4"}, "--safe-area takes four insets in pixels"},
      {{"--safe-area", "1,2,3,4,"}, "--safe-area takes four insets in pixels"},
      {{"--safe-area", "700,0,600,0"}, "--safe-area '700,0,600,0' leaves nothing of the 1280x720 screen"},
      {{"--screenshot-at", "two"}, "--screenshot-at takes frame numbers separated by commas, not 'two'"},
      {{"--host", "HOST"}, "cannot open host answers file '"},
      // Every other layer's settings are read at start-up too, not where they are first used.
      {{"--connect-timeout", "abc"}, "setting 'connect-timeout' (option --connect-timeout) must be a non-negative number of seconds"},
      {{"--low-speed-timeout", "-2"}, "setting 'low-speed-timeout' (option --low-speed-timeout) must be a non-negative number of seconds"},
      {{"--content-transfers", "0"}, "setting 'content-transfers' (option --content-transfers) must be a whole number from 1 to 64, not \"0\""},
      {{"--content-transfers", "65"}, "setting 'content-transfers' (option --content-transfers) must be a whole number from 1 to 64, not \"65\""},
      {{"--content-free-space", "lots"}, "setting 'content-free-space' (option --content-free-space) must be a whole number from 0 to"},
      {{"--content-key", "MISSING"}, "setting 'content-key' (option --content-key) names a file that cannot be read: No such file"},
      {{"--module-key", "MISSING"}, "setting 'module-key' (option --module-key) names a file that cannot be read: No such file"},
      {{"--font", "FOLDER"}, "setting 'font' (option --font) names a file that cannot be read: '"},
      {{"--data", "AFILE"}, "setting 'data' (option --data) must name a folder, and '"},
      {{"--script-call-limit", "x"}, "setting 'script-call-limit' (option --script-call-limit) must be a non-negative number of seconds"},
      {{"--script-memory-limit", "1e9"}, "setting 'script-memory-limit' (option --script-memory-limit) must be a whole number from 0 to"},
      {{"--net-max-frame", "5"}, "setting 'net-max-frame' (option --net-max-frame) must be a whole number from 10 to 1073741824, not \"5\""},
      {{"--net-max-backlog", "100"}, "setting 'net-max-backlog' (option --net-max-backlog) must be a whole number from 1024 to"},
      {{"--net-max-send-queue", "-1"}, "setting 'net-max-send-queue' (option --net-max-send-queue) must be a whole number from 10 to"},
      {{"--log-collector", "ftp://logs"}, "setting 'log-collector' (option --log-collector) must be an http:// or https:// address, not \"ftp://logs\""},
      {{"--aes-key", "short"}, "setting 'aes-key' must be 16, 24 or 32 bytes of UTF-8, not 5"},
      {{"--aes-iv", "0011"}, "setting 'aes-iv' must be 32 hex digits (16 bytes)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> options = c.options;
    for (std::string& o : options) {
      if (o == "HOST") o = (dir_ / "no-such-host.json").string();
      if (o == "MISSING") o = (dir_ / "no-such-key.pub").string();
      if (o == "FOLDER") o = dir_.string();
      if (o == "AFILE") o = host_;
    }
    for (const char* command : {"shell", "run-module"}) {
      const Result r = Run(command, options);
      const std::string prefix = std::string(command) == "shell" ? "shell: " : "shell run-module: ";
      EXPECT_EQ(r.code, 2) << command << " " << options.front() << "\n" << r.output;
      EXPECT_NE(r.output.find(prefix + c.message), std::string::npos) << command << " " << options.front() << "\n" << r.output;
      EXPECT_EQ(r.output.find(RanText(command)), std::string::npos) << command << ": nothing ran\n" << r.output;
      EXPECT_EQ(r.output.find("internal error"), std::string::npos) << r.output;
    }
  }
}

// Each command's help lists the settings it takes, each with the kind of value it wants, and no
// setting it refuses.
TEST_F(StartupOptions, HelpListsWhatEachCommandTakesWithItsKindOfValue) {
  const Result shell = Run("shell", {"--help"});
  const Result module = Run("run-module", {"--help"});
  ASSERT_EQ(shell.code, 0) << shell.output;
  ASSERT_EQ(module.code, 0) << module.output;
  for (const char* listed : {"--connect-timeout SECONDS  ", "--frames N  ", "--host FILE  ", "--data DIR  ",
                             "--log-collector URL  ", "--screen-size WxH  ", "--net-max-frame BYTES  "}) {
    EXPECT_NE(shell.output.find(listed), std::string::npos) << listed << "\n" << shell.output;
    EXPECT_NE(module.output.find(listed), std::string::npos) << listed << "\n" << module.output;
  }
  EXPECT_EQ(shell.output.find(" VALUE  "), std::string::npos) << shell.output;
  EXPECT_NE(shell.output.find("--opener PROGRAM  "), std::string::npos) << shell.output;
  EXPECT_EQ(module.output.find("--opener"), std::string::npos) << "run-module refuses it\n" << module.output;
}

// Command lines that do not fit a command are usage errors that point at its --help.
TEST_F(StartupOptions, UsageErrorsNameTheCommandAndItsHelp) {
  const struct {
    const char* command;
    std::vector<std::string> options;
    const char* message;
  } cases[] = {
      {"shell", {"--screenshots", "x"}, "shell: unknown option '--screenshots' (see --help)\n(see shell --help)"},
      {"run-module", {"--screenshots", "x"},
       "shell run-module: unknown option '--screenshots' (see --help)\n(see shell run-module --help)"},
      {"shell", {"--seconds"}, "shell: option '--seconds' needs a value\n(see shell --help)"},
      {"run-module", {"--seconds"}, "shell run-module: option '--seconds' needs a value\n(see shell run-module --help)"},
      {"shell", {"extra"}, "shell: unexpected argument 'extra' (see shell --help)"},
      {"run-module", {"extra"}, "shell run-module: name exactly one module file (see shell run-module --help)"},
      {"run-module", {"--opener", "firefox"}, "shell run-module: --opener is not used by run-module (see shell run-module --help)"},
      {"run-module", {"--opener="}, "shell run-module: --opener is not used by run-module"},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.command, c.options);
    EXPECT_EQ(r.code, 2) << c.command << " " << c.options.front() << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.command << " " << c.options.front() << "\n" << r.output;
    EXPECT_EQ(r.output.find(RanText(c.command)), std::string::npos) << c.command << ": nothing ran\n" << r.output;
  }
}

// The frame limit is the same in both commands: exactly N frames, then the run ends on its own.
TEST_F(StartupOptions, FrameLimitEndsBothCommands) {
  module_ = Write("count.lua",
                  "local G = class('GameEntrance') function G.Initialize() "
                  "local o = SceneObject.new('c') o:AddComponent(C) end "
                  "C = class('C') function C:Tick() Log.Info('tick ' .. Time.frame) end");
  const Result module = Run("run-module", {"--frames", "4", "--seconds", "60"});
  EXPECT_EQ(module.code, 0) << module.output;
  EXPECT_NE(module.output.find("tick "), std::string::npos) << module.output;
  EXPECT_NE(module.output.find("tick 4"), std::string::npos) << module.output;
  EXPECT_EQ(module.output.find("tick 5"), std::string::npos) << "four frames only\n" << module.output;
  const Result shell = Run("shell", {"--frames", "4", "--seconds", "60"});
  EXPECT_EQ(shell.code, 0) << shell.output;
  EXPECT_NE(shell.output.find("stopped: "), std::string::npos) << shell.output;
}

// One option decides the front end: `--window` opens a window, `--headless` is the spelled-out
// default and `--headless=0` the other way to ask for the window; the two given against each
// other stop the start-up. With no display, a window asked for shows as the warning line.
TEST_F(StartupOptions, WindowDecidesTheFrontEndAndHeadlessIsItsExplicitDefault) {
  const char* asked = "--window needs a display (DISPLAY is not set); running headless";
  const struct {
    std::vector<std::string> options;
    bool window;
    const char* error;  // non-null: exit 2 with this message
  } cases[] = {
      {{}, false, nullptr},
      {{"--headless"}, false, nullptr},
      {{"--headless=1"}, false, nullptr},
      {{"--window=0"}, false, nullptr},
      {{"--window"}, true, nullptr},
      {{"--headless=0"}, true, nullptr},
      {{"--window", "--headless=0"}, true, nullptr},
      {{"--window=0", "--headless"}, false, nullptr},
      {{"--window", "--headless"}, false, "--window=1 and --headless=1 contradict each other; give one of them"},
      {{"--window=0", "--headless=0"}, false, "--window=0 and --headless=0 contradict each other; give one of them"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& o : c.options) shown += o + " ";
    for (const char* command : {"shell", "run-module"}) {
      std::vector<std::string> options = c.options;
      const Result r = Run(command, options, {"DISPLAY="});
      if (c.error != nullptr) {
        const std::string prefix = std::string(command) == "shell" ? "shell: " : "shell run-module: ";
        EXPECT_EQ(r.code, 2) << command << " " << shown << "\n" << r.output;
        EXPECT_NE(r.output.find(prefix + c.error), std::string::npos) << command << " " << shown << "\n" << r.output;
        EXPECT_EQ(r.output.find(RanText(command)), std::string::npos) << command << " " << shown << "\n" << r.output;
        continue;
      }
      EXPECT_EQ(r.code, 0) << command << " " << shown << "\n" << r.output;
      EXPECT_NE(r.output.find(RanText(command)), std::string::npos) << command << " " << shown << "\n" << r.output;
      EXPECT_EQ(r.output.find(asked) != std::string::npos, c.window) << command << " " << shown << "\n" << r.output;
    }
  }
}

// The smallest screen the shell's screens are laid out for is 480x320 (either way up): a smaller
// one still runs and says so; the smallest ones and a notch given as a safe area run quietly.
TEST_F(StartupOptions, AScreenBelowTheSmallestSupportedSizeIsNamedInAWarning) {
  const std::string warning = "is smaller than the smallest size the shell's screens are laid out for (480x320";
  const Result small = Run("run-module", {"--screen-size", "400x300"});
  EXPECT_EQ(small.code, 0) << small.output;
  EXPECT_NE(small.output.find("the screen 400x300 " + warning), std::string::npos) << small.output;
  for (const char* size : {"480x320", "320x480", "2400x1080"}) {
    const Result fits = Run("run-module", {"--screen-size", size, "--safe-area", "88,0,0,0"});
    EXPECT_EQ(fits.code, 0) << size << "\n" << fits.output;
    EXPECT_EQ(fits.output.find(warning), std::string::npos) << size << "\n" << fits.output;
  }
}
