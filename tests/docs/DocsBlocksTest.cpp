// The command blocks of README.md and docs/*.md, checked against the built tree as a reader would
// use them. Every ```sh block carries a mark on the line before it (an HTML comment, invisible
// when the page is shown):
//   <!-- docs: run [expect="TEXT"] [needs=display] -->  run as written with bash -euo pipefail in
//        a scratch folder; it must exit 0 (within two minutes) and print TEXT when given
//   <!-- docs: synopsis -->  a list of command forms with placeholders: every shell and
//        shell-tool command named must exist, and every --option it shows must be one the
//        command's --help lists; every script named must exist and be executable
// A block without a mark fails, so a new block is checked from the start.
//
// The scratch folder holds what a reader in a fresh clone has at hand: build/default (the built
// tree), content/ and scripts/ of the clone, and the programs on PATH (for the blocks that write
// `shell-tool` as an installed command). Background jobs a block starts are stopped when it ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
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

struct Block {
  std::string page;  // relative to the source folder
  int line = 0;      // of the opening fence, from 1
  std::string mark;  // the comment's text after "docs:", or empty
  std::string code;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<Block> ReadBlocks() {
  std::vector<fs::path> pages{fs::path(SHELL_SOURCE_DIR) / "README.md"};
  for (const auto& item : fs::directory_iterator(fs::path(SHELL_SOURCE_DIR) / "docs")) {
    if (item.path().extension() == ".md") pages.push_back(item.path());
  }
  std::sort(pages.begin(), pages.end());
  static const std::regex markLine(R"(^\s*<!--\s*docs:\s*(.*?)\s*-->\s*$)");
  std::vector<Block> blocks;
  for (const fs::path& page : pages) {
    std::istringstream in(ReadAll(page));
    std::string line;
    std::string previous;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      const bool opens = line.rfind("```", 0) == 0;
      if (opens) {
        const std::string language = line.substr(3);
        Block block{fs::relative(page, SHELL_SOURCE_DIR).string(), number, "", ""};
        std::smatch match;
        if (std::regex_match(previous, match, markLine)) block.mark = match[1];
        while (std::getline(in, line) && line.rfind("```", 0) != 0) {
          ++number;
          block.code += line + "\n";
        }
        ++number;
        if (language == "sh") blocks.push_back(std::move(block));
        previous.clear();
        continue;
      }
      if (!line.empty()) previous = line;
    }
  }
  return blocks;
}

// The value of name="..." or name=word in a mark.
std::string Attribute(const std::string& mark, const std::string& name) {
  const std::regex quoted(name + R"(="([^"]*)\")");
  const std::regex bare(name + R"(=(\S+))");
  std::smatch match;
  if (std::regex_search(mark, match, quoted)) return match[1];
  if (std::regex_search(mark, match, bare)) return match[1];
  return "";
}

void PrintTo(const Block& block, std::ostream* os) { *os << block.page << ":" << block.line; }

// A scratch folder as a reader in a fresh clone has it, and the ways of checking a block there.
class DocsScratch : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "docs-block-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const fs::path source(SHELL_SOURCE_DIR);
    fs::create_directories(dir_ / "build");
    fs::create_directory_symlink(fs::path(SHELL_APP_PATH).parent_path(), dir_ / "build" / "default");
    fs::create_directory_symlink(source / "content", dir_ / "content");
    fs::create_directory_symlink(source / "scripts", dir_ / "scripts");
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct Ran {
    int code = -1;
    std::string output;
  };
  // A bash script run in the scratch folder, with the built programs on PATH.
  Ran Bash(const std::string& script) {
    const fs::path file = dir_ / ".block.sh";
    std::ofstream(file) << script;
    const fs::path out = dir_ / ".block.out";
    Ran ran;
    ran.code = test_support::RunProgram("/usr/bin/timeout", {"-k", "5", "120", "/bin/bash", file.string()},
                                        {.out = out.string(), .err = out.string(), .append = true,
                                         .environment = {"HOME=" + dir_.string()}});
    ran.output = ReadAll(out);
    return ran;
  }

  void Run(const Block& block) {
    if (Attribute(block.mark, "needs") == "display" && std::getenv("DISPLAY") == nullptr) {
      GTEST_SKIP() << "needs a display";
    }
    // Stop the background jobs the block started when it ends, also when it is timed out.
    const std::string script = "cd '" + dir_.string() + "'\nset -euo pipefail\n"
                               "export PATH='" + fs::path(SHELL_APP_PATH).parent_path().string() + "':\"$PATH\"\n"
                               "trap 'exit 143' TERM\n"
                               "trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true' EXIT\n" +
                               block.code;
    const Ran ran = Bash(script);
    EXPECT_EQ(ran.code, 0) << block.code << "---- output:\n" << ran.output;
    const std::string expect = Attribute(block.mark, "expect");
    if (!expect.empty()) {
      EXPECT_NE(ran.output.find(expect), std::string::npos) << expect << "\n" << ran.output;
    }
  }

  // The --help text of `program [sub]`, which must exit 0.
  std::string Help(const std::string& program, const std::string& sub) {
    std::vector<std::string> args;
    if (!sub.empty()) args.push_back(sub);
    args.push_back("--help");
    const fs::path out = dir_ / ".help.out";
    const int code = test_support::RunProgram(program, args, {.out = out.string(), .err = out.string(), .append = false});
    EXPECT_EQ(code, 0) << program << " " << sub << " --help";
    return ReadAll(out);
  }

  void CheckSynopsis(const Block& block) {
    std::istringstream in(block.code);
    std::string line;
    const fs::path bin = fs::path(SHELL_APP_PATH).parent_path();
    while (std::getline(in, line)) {
      const std::string command = line.substr(0, line.find("  #"));  // "  # ..." comments
      std::istringstream words(command);
      std::vector<std::string> tokens{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
      if (tokens.empty()) continue;
      std::string program = tokens[0];
      if (program.rfind("build/default/", 0) == 0) program = program.substr(14);
      std::string sub;
      std::size_t first = 1;
      if (program == "shell-tool" && tokens.size() > 1 && tokens[1].rfind("--", 0) != 0) sub = tokens[first++];
      if (program == "shell" && tokens.size() > 1 && tokens[1] == "run-module") sub = tokens[first++];
      if (program == "shell" || program == "shell-tool") {
        const std::string help = Help((bin / program).string(), sub);
        for (std::size_t i = first; i < tokens.size(); ++i) {
          std::string option = tokens[i];
          option.erase(0, option.find_first_not_of("[("));
          if (option.rfind("--", 0) != 0) continue;
          option = option.substr(0, option.find_first_of("=]) "));
          if (option == "--help" || option == "--version") continue;
          EXPECT_NE(help.find(option), std::string::npos)
              << block.page << ":" << block.line << ": '" << line << "': " << program << " " << sub
              << " --help does not list " << option;
        }
      } else if (program.rfind("scripts/", 0) == 0 || program.rfind("build/default/", 0) == 0 ||
                 tokens[0].rfind("build/default/", 0) == 0) {
        if (program.rfind("bench_", 0) == 0) {
          // Benchmarks are not built in every tree (the sanitizer builds leave them out): the
          // program named must be one of bench/.
          const fs::path source = fs::path(SHELL_SOURCE_DIR) / "bench" / (program + ".cpp");
          EXPECT_TRUE(fs::is_regular_file(source)) << block.page << ":" << block.line << ": '" << line
                                                   << "': no benchmark " << source;
          continue;
        }
        const fs::path file = tokens[0].rfind("build/default/", 0) == 0 ? bin / tokens[0].substr(14)
                                                                         : fs::path(SHELL_SOURCE_DIR) / tokens[0];
        EXPECT_EQ(::access(file.c_str(), X_OK), 0) << block.page << ":" << block.line << ": '" << line
                                                   << "': no program " << file;
      }
    }
  }

  fs::path dir_;
};

class DocsBlock : public DocsScratch, public testing::WithParamInterface<Block> {};

TEST_P(DocsBlock, DoesWhatTheTextSays) {
  const Block& block = GetParam();
  SCOPED_TRACE(block.page + ":" + std::to_string(block.line));
  const std::string kind = block.mark.substr(0, block.mark.find(' '));
  if (kind == "run") {
    Run(block);
  } else if (kind == "synopsis") {
    CheckSynopsis(block);
  } else {
    ADD_FAILURE() << block.page << ":" << block.line
                  << ": a sh block without a mark (<!-- docs: run --> or <!-- docs: synopsis --> on the line before it):\n"
                  << block.code;
  }
}

// The runner itself: a block that fails, or does not print what it promises, is caught.
TEST_F(DocsScratch, ARunBlockThatFailsOrSaysOtherwiseFails) {
  const Ran failing = Bash("set -euo pipefail\nfalse\necho after\n");
  EXPECT_NE(failing.code, 0);
  EXPECT_EQ(failing.output.find("after"), std::string::npos);
  const Ran unknown = Bash("set -euo pipefail\nbuild/default/shell-tool no-such-command\n");
  EXPECT_NE(unknown.code, 0);
  EXPECT_EQ(Attribute(R"(run expect="hello there" needs=display)", "expect"), "hello there");
  EXPECT_EQ(Attribute(R"(run expect="hello there" needs=display)", "needs"), "display");
}

std::string BlockName(const testing::TestParamInfo<Block>& info) {
  std::string name = info.param.page + "_line" + std::to_string(info.param.line);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Pages, DocsBlock, testing::ValuesIn(ReadBlocks()), BlockName);

}  // namespace
