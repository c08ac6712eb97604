// docs/settings.md against the built shell: its tables name every setting `shell --help` lists,
// in the same order, with the same kind of value and environment variable, and no setting the
// shell lacks.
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

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "--name KIND  SHELL_NAME" for each setting, in order ("--name  SHELL_NAME" for a flag).
std::vector<std::string> Listed(const std::string& text, const std::regex& row) {
  std::vector<std::string> found;
  std::istringstream in(text);
  std::string line;
  std::smatch match;
  while (std::getline(in, line)) {
    if (std::regex_search(line, match, row)) {
      found.push_back("--" + match[1].str() + (match[2].matched ? " " + match[2].str() : "") + "  " + match[3].str());
    }
  }
  return found;
}

TEST(SettingsTableTest, TheGuideListsTheSettingsOfTheHelpInItsOrder) {
  const fs::path out = fs::temp_directory_path() / ("settings-table-" + std::to_string(::getpid()) + ".out");
  ASSERT_EQ(test_support::RunProgram(SHELL_APP_PATH, {"--help"}, {.out = out.string(), .err = out.string()}), 0);
  const std::string help = ReadAll(out);
  fs::remove(out);
  const std::vector<std::string> shell = Listed(help, std::regex(R"(^  --([a-z0-9-]+)(?: ([A-Za-z]+))?  (SHELL_[A-Z0-9_]+)  default )"));
  const std::vector<std::string> guide =
      Listed(ReadAll(fs::path(SHELL_SOURCE_DIR) / "docs" / "settings.md"), std::regex(R"(^\| `--([a-z0-9-]+)(?: ([A-Za-z]+))?` \| `(SHELL_[A-Z0-9_]+)` \|)"));
  EXPECT_GT(shell.size(), 20u) << help;
  EXPECT_EQ(guide, shell);
}

}  // namespace
