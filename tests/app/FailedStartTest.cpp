// Starts that cannot succeed end by themselves: one line naming the cause and a non-zero exit,
// in bounded time and without a time limit given, or the flow's own prompt where it has one.
// SIGINT and SIGTERM end a running shell in order with its "stopped:" line.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "flow/Encryption.h"
#include "platform/core/DataFolderLock.h"
#include "tests/support/ShellPackage.h"
#include "tests/support/ShellProcess.h"
#include "tests/support/TestHttpServer.h"

namespace fs = std::filesystem;

namespace {

using test_support::ShellProcess;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FailedStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("failed-start-test-" + std::to_string(::getpid()));
    test_support::WriteShellPackage(root_, server_);
    err_ = root_ / "stderr.log";
  }
  void TearDown() override { fs::remove_all(root_); }

  // The shell on the package, with no --seconds or --frames: the run has to end by itself.
  std::vector<std::string> Args() const { return test_support::ShellPackageArgs(root_, 200); }
  static std::string VersionList(const std::string& entries) {
    return Encryption::EncrypConfig("{\"VersionList\": [" + entries + "]}");
  }
  std::string Err() const { return ReadAll(err_); }
  fs::path Write(const std::string& name, const std::string& text) const {
    const fs::path path = root_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path root_;
  fs::path err_;
  test_support::TestHttpServer server_;
};

TEST_F(FailedStartTest, AMissingPackageFolderEndsTheStartBeforeTheDataFolderIsMade) {
  fs::remove_all(root_ / "package");
  ShellProcess shell(Args(), err_.string());
  EXPECT_EQ(shell.Wait(30), 1);
  EXPECT_NE(Err().find("shell: the package folder '" + (root_ / "package").string() + "' (--package) does not exist"),
            std::string::npos)
      << Err();
  EXPECT_FALSE(fs::exists(root_ / "data")) << "nothing ran";
}

// The client configuration has no prompt to retry from: the flow would wait in state 0 for good.
TEST_F(FailedStartTest, AnUnreadableClientConfigurationEndsTheRunWithItsCause) {
  const struct {
    const char* what;
    std::string config;  // empty: the file is missing
    const char* cause;
  } cases[] = {
      {"missing", "", "cannot open '"},
      {"not JSON", Encryption::EncrypConfig("{\"ConfigList\": "), "the client configuration "},
      {"bad Platform", Encryption::EncrypConfig("{\"AppVersion\": \"1.0.0\", \"Platform\": \"many\"}"),
       "client configuration: \"Platform\""},
  };
  for (const auto& c : cases) {
    const fs::path config = root_ / "package" / "CClientInfo.json";
    fs::remove(config);
    if (!c.config.empty()) std::ofstream(config, std::ios::binary) << c.config;
    fs::remove(err_);
    ShellProcess shell(Args(), err_.string());
    EXPECT_EQ(shell.Wait(30), 1) << c.what << "\n" << shell.Output();
    const std::size_t stopped = shell.Output().find("stopped: the update flow cannot go on: ");
    ASSERT_NE(stopped, std::string::npos) << c.what << "\n" << shell.Output();
    const std::string line = shell.Output().substr(stopped, shell.Output().find('\n', stopped) - stopped);
    EXPECT_NE(line.find(c.cause), std::string::npos) << c.what << ": " << line;
    EXPECT_NE(Err().find(c.cause), std::string::npos) << "the cause is logged too\n" << Err();
    EXPECT_EQ(server_.CountFor("/versionlist"), 0u);
  }
}

// The panel keeps its usual text, the log says why and the run ends.
TEST_F(FailedStartTest, AVersionListWithoutTheInstalledVersionSaysWhichVersionsItHas) {
  server_.SetBody("/versionlist", VersionList(R"({"version": "0.9.0"}, {"version": "2.0.0", "newVersion": "2.0.0"})"));
  ShellProcess shell(Args(), err_.string());
  EXPECT_EQ(shell.Wait(30), 1) << shell.Output();
  const std::string why = "the version list " + server_.Url("/versionlist") +
                          " has no entry for the installed version '1.0.0'; it lists '0.9.0', '2.0.0'";
  EXPECT_NE(shell.Output().find("加载配置出错..."), std::string::npos) << shell.Output();
  EXPECT_NE(Err().find("[error] " + why), std::string::npos) << Err();
  EXPECT_NE(shell.Output().find("stopped: the update flow cannot go on: " + why), std::string::npos) << shell.Output();
}

// A prompt the player can press is no dead end: the run goes on until it is pressed or stopped.
TEST_F(FailedStartTest, AVersionListRequestThatFailsKeepsItsRetryPrompt) {
  server_.SetBody("/versionlist", "unavailable", 500);
  ShellProcess shell(Args(), err_.string());
  ASSERT_TRUE(shell.WaitFor("[enter] 重新连接")) << shell.Output();
  shell.Drain(200);
  EXPECT_EQ(shell.Output().find("stopped:"), std::string::npos) << shell.Output();
  ASSERT_TRUE(shell.Send("q"));
  EXPECT_EQ(shell.Wait(30), 0);
}

// A package without a catalog finds no served content: the fixed lines are joined by lines that
// say why.
TEST_F(FailedStartTest, APackageWithoutACatalogSaysSoAndWhyTheModuleIsMissing) {
  server_.SetBody("/versionlist", VersionList(R"({"version": "1.0.0", "newVersion": "1.0.0"})"));
  ShellProcess shell(Args(), err_.string());
  ASSERT_TRUE(shell.WaitFor("scene: switched to MainScene_HotFix")) << shell.Output();
  for (int i = 0; i < 3000 && Err().find("did not load") == std::string::npos; ++i) shell.Drain(10);
  ASSERT_TRUE(shell.Send("q"));
  EXPECT_EQ(shell.Wait(30), 0);
  const std::string folder = (root_ / "package" / "content").string();
  EXPECT_NE(Err().find("[warning] the package ships no content catalog ('" + folder +
                       "/catalog.json'): served content is neither checked nor downloaded"),
            std::string::npos)
      << Err();
  EXPECT_NE(Err().find("[error] AAAA加载资源异常======\n[warning] the script module 'FixData' did not load: no content catalog has the key 'FixData'"),
            std::string::npos)
      << Err();
}

// Either signal ends the frame loop: the shell says so, exits with 128 + the signal, and the data
// folder is left to the next run (its lock free, the next run goes on to the game scene).
TEST_F(FailedStartTest, SigintAndSigtermStopTheShellInOrder) {
  const struct {
    int signal;
    const char* name;
    int code;
  } cases[] = {{SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143}};
  for (const auto& c : cases) {
    server_.SetBody("/versionlist", "unavailable", 500);
    {
      ShellProcess shell(Args(), err_.string());
      ASSERT_TRUE(shell.WaitFor("[enter] 重新连接")) << shell.Output();
      shell.Signal(c.signal);
      EXPECT_EQ(shell.Wait(30), c.code) << c.name << "\n" << shell.Output();
      EXPECT_NE(shell.Output().find(std::string("stopped: ") + c.name + " ended it with the update flow in state 2 LoadConfiging"),
                std::string::npos)
          << shell.Output();
    }
    const int fd = ::open((root_ / "data" / DataFolderLock::FILE_NAME).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the data folder's lock is free";
    ::close(fd);
    server_.SetBody("/versionlist", VersionList(R"({"version": "1.0.0", "newVersion": "1.0.0"})"));
    ShellProcess next(Args(), err_.string());
    ASSERT_TRUE(next.WaitFor("scene: switched to MainScene_HotFix")) << next.Output();
    ASSERT_TRUE(next.Send("q"));
    EXPECT_EQ(next.Wait(30), 0);
  }
}

TEST_F(FailedStartTest, ASignalStopsAModuleRun) {
  const fs::path module = Write("idle.lua", "local G = class('GameEntrance') function G.Initialize() Log.Info('module entered') end");
  ShellProcess run({"run-module", module.string(), "--frame-rate", "200"}, err_.string());
  for (int i = 0; i < 3000 && Err().find("module entered") == std::string::npos; ++i) run.Drain(10);
  ASSERT_NE(Err().find("module entered"), std::string::npos) << Err();
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(30), 143);
  EXPECT_NE(run.Output().find("stopped: SIGTERM ended it"), std::string::npos) << run.Output();
}

// A module whose entry failed has nothing left to run; with stdin ended and no limit, nothing
// could end the run either.
TEST_F(FailedStartTest, AModuleRunWhoseEntryFailedEndsOnceStdinHasEnded) {
  const struct {
    const char* what;
    const char* text;
    const char* summary;
  } cases[] = {
      {"Initialize raises", "local G = class('GameEntrance') function G.Initialize() error('boom') end",
       "shell run-module: 1 script error"},
      {"does not compile", "local G = class('GameEntrance' function", "did not load"},
      {"no entry class", "print('no entrance here')", "shell run-module: "},
  };
  for (const auto& c : cases) {
    const fs::path module = Write("broken.lua", c.text);
    fs::remove(err_);
    ShellProcess run({"run-module", module.string(), "--frame-rate", "200"}, err_.string());
    run.CloseInput();
    EXPECT_EQ(run.Wait(30), 1) << c.what << "\n" << run.Output() << Err();
    EXPECT_NE(run.Output().find("stopped: the module's entry failed, stdin has ended and no --frames or --seconds limit is set"),
              std::string::npos)
        << c.what << "\n" << run.Output();
    EXPECT_NE(Err().find(c.summary), std::string::npos) << c.what << "\n" << Err();
  }
  // A module that was entered runs on after a script error in a later call, up to its own end.
  const fs::path entered = Write("entered.lua",
                                 "local G = class('GameEntrance') function G.Initialize() "
                                 "local o = SceneObject.new('c') o:AddComponent(C) end "
                                 "C = class('C') ticks = 0 function C:Tick() ticks = ticks + 1 if ticks == 1 then error('once') end "
                                 "if ticks == 3 then App.Quit(0) end end");
  fs::remove(err_);
  ShellProcess run({"run-module", entered.string(), "--frame-rate", "200"}, err_.string());
  run.CloseInput();
  EXPECT_EQ(run.Wait(30), 1) << run.Output() << Err();
  EXPECT_EQ(run.Output().find("stopped: the module's entry failed"), std::string::npos) << run.Output();
  EXPECT_NE(Err().find("shell run-module: 1 script error"), std::string::npos) << Err();
}

// With --json-log every line either program prints is one JSON object, its failures too.
TEST_F(FailedStartTest, JsonLogMakesEveryFailureLineJson) {
  const fs::path module = Write("raises.lua", "local G = class('GameEntrance') function G.Initialize() error('boom') end");
  const fs::path broken = Write("broken.lua", "local G = class('GameEntrance' function");
  const fs::path aFile = Write("a-file", "x");
  fs::remove(root_ / "package" / "CClientInfo.json");
  const std::vector<std::string> package = Args();
  const struct {
    std::vector<std::string> args;
    int code;
    const char* text;  // found in one line's "text" or "terminal"
  } cases[] = {
      {{"--bogus"}, 2, "shell: unknown option '--bogus' (see --help)\n(see shell --help)"},
      {{"run-module", module.string(), "extra"}, 2, "shell run-module: name exactly one module file (see shell run-module --help)"},
      {{"--frames", "x"}, 2, "shell: setting 'frames' (option --frames) must be a whole number"},
      {{"--host", (root_ / "none.json").string()}, 2, "shell: cannot open host answers file '"},
      {{"--package", (root_ / "none").string()}, 1, "shell: the package folder '"},
      {{"--package", (root_ / "package").string(), "--data", (aFile / "data").string()}, 1, "shell: cannot create the data folder '"},
      {{"run-module", module.string(), "--frames", "3"}, 1, "shell run-module: 1 script error"},
      {{"run-module", broken.string(), "--frames", "3"}, 1, "shell run-module: the module '"},
      {package, 1, "stopped: the update flow cannot go on: cannot open '"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--json-log");
    fs::remove(err_);
    ShellProcess shell(args, err_.string());
    shell.CloseInput();
    EXPECT_EQ(shell.Wait(30), c.code) << c.args.front() << "\n" << shell.Output() << Err();
    bool found = false;
    int lines = 0;
    for (const std::string& text : {shell.Output(), Err()}) {
      std::istringstream in(text);
      std::string line;
      while (std::getline(in, line)) {
        ++lines;
        nlohmann::json parsed;
        ASSERT_NO_THROW(parsed = nlohmann::json::parse(line)) << c.args.front() << ": " << line;
        ASSERT_TRUE(parsed.is_object()) << line;
        for (const char* key : {"text", "terminal"}) {
          if (parsed.contains(key) && parsed[key].get<std::string>().find(c.text) != std::string::npos) found = true;
        }
      }
    }
    EXPECT_GT(lines, 0);
    EXPECT_TRUE(found) << c.args.front() << ": no line says " << c.text << "\n" << shell.Output() << Err();
  }
}

}  // namespace
