// The UI widgets from script code: real Lua modules run by `shell run-module` (tweens, the grid,
// UGUITools and the animation callbacks, the demo module's sample screen). Each module checks
// itself and quits with 0; any script error makes the run fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/ShellProcess.h"

using test_support::ShellProcess;

namespace {
const std::string kModules = std::string(SHELL_SOURCE_DIR) + "/tests/scriptui/modules/";

struct ModuleResult {
  int exitCode = -1;
  std::string log;  // stderr: print and Log lines
};

ModuleResult RunModule(const std::string& name, const std::string& file, const std::string& frames) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("scriptui-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string logPath = (dir / (name + ".log")).string();
  std::filesystem::remove(logPath);
  ModuleResult run;
  {
    ShellProcess shell({"run-module", file, "--frames", frames}, logPath);
    run.exitCode = shell.Wait();
  }
  std::ifstream in(logPath, std::ios::binary);
  run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

struct ModuleCase {
  const char* name;
  const char* file;
  const char* passed;  // the module's own last line
};

void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.file; }

class ScriptUiModule : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ScriptUiModule, ChecksPassWithoutScriptErrors) {
  const ModuleCase& c = GetParam();
  const ModuleResult run = RunModule(c.name, kModules + c.file, "900");
  EXPECT_EQ(run.exitCode, 0) << run.log;
  EXPECT_NE(run.log.find(c.passed), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("[exception]"), std::string::npos) << run.log;
}

INSTANTIATE_TEST_SUITE_P(Modules, ScriptUiModule,
                         ::testing::Values(ModuleCase{"tweens", "tweens.lua", "tween checks passed"},
                                           ModuleCase{"grid", "grid.lua", "grid checks passed"},
                                           ModuleCase{"ugui_tools", "ugui_tools.lua", "UGUITools checks passed"},
                                           ModuleCase{"atlas_image", "atlas_image.lua", "atlas image checks passed"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The demo module's sample screen, run directly: the list shows 100 rewards with a few cells, a
// click on reward 2 reaches its parameterised button and starts the pulse, the wheel scrolls the
// list, and the second click reaches the reward then shown at that place.
TEST(SampleScreen, ClickScrollAndClickAgainThroughSyntheticInput) {
  const ModuleResult run = RunModule("sample", std::string(SHELL_SOURCE_DIR) + "/content/script/GameEntrance.lua", "240");
  EXPECT_EQ(run.exitCode, 0) << run.log;
  EXPECT_EQ(run.log.find("[exception]"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("[error]"), std::string::npos) << run.log;
  for (const char* line : {"sample screen: 100 rewards shown with", "sample screen: reward 2 clicked",
                           "sample screen: the pulse of reward 2 finished", "sample screen: done after 2 clicks"}) {
    EXPECT_NE(run.log.find(line), std::string::npos) << line << "\n" << run.log;
  }
  const std::size_t scrolled = run.log.find("sample screen: scrolled to reward ");
  ASSERT_NE(scrolled, std::string::npos) << run.log;
  const int first = std::stoi(run.log.substr(scrolled + std::string("sample screen: scrolled to reward ").size()));
  EXPECT_GT(first, 2) << "the wheel moved the list";
  EXPECT_NE(run.log.find("sample screen: reward " + std::to_string(first + 1) + " clicked"), std::string::npos)
      << run.log;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// A clip event whose call fails (a parameter of the wrong kind, a relay that raises) is reported
// once where it fires and the clip goes on to its later events and exit; clips built inside a
// routine deliver their parameters like those built at top level.
TEST(AnimationEvents, AFailingEventIsReportedOnceAndClipsBuiltInRoutinesDeliver) {
  const ModuleResult run = RunModule("anim_events", kModules + "anim_events.lua", "300");
  EXPECT_NE(run.log.find("animation event checks passed"), std::string::npos) << run.log;
  EXPECT_EQ(run.exitCode, 1) << "the two failing events are script errors\n" << run.log;
  EXPECT_EQ(Occurrences(run.log, "[exception]"), 2u) << run.log;
  EXPECT_EQ(Occurrences(run.log, "[exception] cannot use a value of kind string as integer\n"
                                 "in animation event 'OnAnimationCallbackInt' of clip 'S' on 'AC'"),
            1u)
      << run.log;
  EXPECT_EQ(Occurrences(run.log, "the relay raised"), 1u) << run.log;
  EXPECT_EQ(Occurrences(run.log, "in animation event 'OnAnimationCallbackStr' of clip 'S' on 'AC'"), 1u) << run.log;
}
}  // namespace
