// The main job as a new user runs it: scripts/run-demo.sh on the built tree, with its real
// `shell-tool serve` (content paced like a phone's connection, the game server beside it) and the
// real shell. The run must end by itself with status 0, show the whole game in its log, have no
// error lines but the three the README explains, and leave pictures of a partly filled bar and of
// the lobby.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

TEST(DemoScript, PlaysTheShortGameAndEndsByItself) {
  std::string pattern = (fs::temp_directory_path() / "demo-script-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const fs::path log = dir / "demo.log";
  const std::string script = "cd '" + dir.string() + "' && exec '" + SHELL_SOURCE_DIR + "/scripts/run-demo.sh' '" +
                             fs::path(SHELL_APP_PATH).parent_path().string() + "' --screenshot shots";
  const int code = test_support::RunProgram("/usr/bin/timeout", {"-k", "5", "120", "/bin/bash", "-c", script},
                                            {.out = log.string(), .err = log.string(), .append = true});
  std::ifstream in(log);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(code, 0) << text;

  for (const char* line : {"[info] sample: logged in as Ada (uid u77, token of 15 bytes)", "[info] sample: connected to 127.0.0.1:",
                           "[info] sample: server time ", "[info] sample: echo: hello server -42",
                           "[info] game: Ada logged in, connected to 127.0.0.1:", "ended by itself",
                           "stopped: quit with status 0 in the game scene MainScene_HotFix", "demo: what the server saw:"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(text.find("demo-token-7f3a"), std::string::npos) << "the login token is never printed";
  // Only the error lines the README lists and explains.
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("[error]", 0) != 0 && line.rfind("[exception]", 0) != 0) continue;
    EXPECT_TRUE(line == "[error] mResListInApk return : 2" || line == "[error] close Network" ||
                line == "[error] 断网状态，不能发送数据！")
        << line;
  }

  std::vector<std::string> shots;
  // The folder is taken from where the demo was started, not from the repository it runs in.
  ASSERT_TRUE(fs::is_directory(dir / "shots")) << text;
  for (const auto& item : fs::directory_iterator(dir / "shots")) shots.push_back(item.path().filename().string());
  std::sort(shots.begin(), shots.end());
  static const std::regex partly(R"(\d{4}-loading-Downloading-(\d+)\.\dpct\.png)");
  bool barPartlyFilled = false;
  for (const std::string& name : shots) {
    std::smatch match;
    if (std::regex_match(name, match, partly) && std::stoi(match[1]) >= 10 && std::stoi(match[1]) <= 90) {
      barPartlyFilled = true;
    }
  }
  EXPECT_TRUE(barPartlyFilled) << "no picture of a bar between 10 and 90 %";
  ASSERT_FALSE(shots.empty());
  EXPECT_NE(shots.back().find("-ui-MainScene_HotFix"), std::string::npos) << shots.back() << ": the lobby is the last picture";
  fs::remove_all(dir);
}

// Both scripts answer --help with their usage and do nothing else: no set-up, no build, no run.
TEST(DemoScript, HelpDescribesTheScriptAndRunsNothing) {
  std::string pattern = (fs::temp_directory_path() / "demo-help-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const fs::path log = dir / "help.log";
  for (const char* script : {"demo.sh", "run-demo.sh"}) {
    fs::remove(log);
    const std::string command = "cd '" + dir.string() + "' && exec '" + SHELL_SOURCE_DIR + "/scripts/" + script + "' --help";
    const int code = test_support::RunProgram("/usr/bin/timeout", {"-k", "5", "60", "/bin/bash", "-c", command},
                                              {.out = log.string(), .err = log.string(), .append = true});
    std::ifstream in(log);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(code, 0) << script << "\n" << text;
    EXPECT_NE(text.find(std::string("scripts/") + script + " "), std::string::npos) << script << "\n" << text;
    EXPECT_EQ(text.find("demo: "), std::string::npos) << script << " ran the demo\n" << text;
    EXPECT_FALSE(fs::exists(dir / "out")) << script;
  }
  fs::remove_all(dir);
}

}  // namespace
