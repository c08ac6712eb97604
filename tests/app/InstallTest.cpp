// `cmake --install` of the built tree into a temporary prefix, and the installed programs run from
// there as a user of the package would run them: nothing may reach back into the build or source
// folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

// Installs the build tree into a temporary prefix, or packs it as a Debian package, and checks the
// result with the programs a user would have: the installed binaries, readelf, man, bash and
// dpkg-deb. The fixture owns one temporary folder that holds the prefix, the packages and the
// captured output, and removes it after each test. Both tests find the build folder from the path
// of the built shell, run programs through one helper and compare exit code and text. Each stops
// early if its install or packing step fails, because the later checks have nothing to look at
// then.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Install : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place and creates the folder, so the string must be writable
    // and dir_ is taken from it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "install-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    prefix_ = dir_ / "prefix";
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct Ran {
    int code = -1;
    std::string output;
  };
  // Both output streams go to one file, so a failure message shows errors beside normal output.
  // The file is the same for every run, which is why its text is copied into the result before the
  // next run.
  Ran Run(const std::string& program, const std::vector<std::string>& args) {
    const fs::path out = dir_ / "run.out";
    Ran ran;
    ran.code = test_support::RunProgram(program, args, {.out = out.string(), .err = out.string(), .append = false});
    ran.output = ReadAll(out);
    return ran;
  }

  fs::path dir_;
  fs::path prefix_;
};

TEST_F(Install, InstalledProgramsRunFromTheirPrefix) {
  const fs::path build = fs::path(SHELL_APP_PATH).parent_path();
  const Ran installed = Run("/usr/bin/cmake", {"--install", build.string(), "--prefix", prefix_.string()});
  ASSERT_EQ(installed.code, 0) << installed.output;

  const fs::path bin = prefix_ / "bin";
  const fs::path share = prefix_ / "share" / "client-shell";
  // Besides existing, these must have kept their execute permission through the install.
  for (const fs::path& file : {bin / "shell", bin / "shell-tool", share / "scripts" / "run-demo.sh"}) {
    EXPECT_EQ(::access(file.c_str(), X_OK), 0) << file;
  }
  for (const fs::path& file : {prefix_ / "share/doc/client_shell/README.md", prefix_ / "share/doc/client_shell/docs/settings.md",
                               share / "content/script/GameEntrance.lua", share / "content/package/CClientInfo.plain.json",
                               share / "content/demo-src/ui/lobby.atlas.json"}) {
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
  }
  // Stripped: the build tree keeps the debug info (full or line tables, as the build chose), the
  // installed programs carry none of it.
  for (const char* program : {"shell", "shell-tool"}) {
    // This form of file_size throws when the file is missing, which gtest reports as a failure of
    // the test.
    const auto built = fs::file_size(build / program);
    const auto copy = fs::file_size(bin / program);
    EXPECT_LT(copy, built) << program << ": " << copy << " bytes installed, " << built << " built";
    // The built program is checked first: if it had no debug info, finding none in the installed
    // copy would prove nothing about stripping. Full debug info and plain line tables both contain
    // .debug_line.
    const Ran builtSections = Run("/usr/bin/readelf", {"-S", (build / program).string()});
    EXPECT_NE(builtSections.output.find(".debug_line"), std::string::npos) << program << " was built without debug info";
    const Ran sections = Run("/usr/bin/readelf", {"-S", (bin / program).string()});
    EXPECT_EQ(sections.output.find(".debug_"), std::string::npos) << program;
  }

  const Ran help = Run((bin / "shell").string(), {"--help"});
  EXPECT_EQ(help.code, 0) << help.output;
  EXPECT_NE(help.output.find("run-module"), std::string::npos) << help.output;
  const Ran version = Run((bin / "shell").string(), {"--version"});
  EXPECT_EQ(version.code, 0);
  // rfind with position 0 matches only at the very start, so this is a test for a prefix.
  EXPECT_EQ(version.output.rfind("shell ", 0), 0u) << version.output;
  const Ran toolVersion = Run((bin / "shell-tool").string(), {"--version"});
  EXPECT_EQ(toolVersion.code, 0);
  // Cutting the 6 characters of "shell " leaves the version and its newline: "shell 1.2" must pair
  // with "shell-tool 1.2".
  EXPECT_EQ(toolVersion.output, "shell-tool " + version.output.substr(6)) << "one version for both";

  const Ran content =
      Run((bin / "shell-tool").string(), {"build-content", (share / "content/demo-src").string(), (dir_ / "out").string(), "--remote-base",
                                       "http://127.0.0.1:8080/content"});
  EXPECT_EQ(content.code, 0) << content.output;
  EXPECT_TRUE(fs::is_regular_file(dir_ / "out" / "catalog.json"));

  // The frame limit makes the run end by itself.
  const Ran module =
      Run((bin / "shell").string(), {"run-module", (share / "content/script/GameEntrance.lua").string(), "--frames", "30"});
  EXPECT_EQ(module.code, 0) << module.output;
  EXPECT_NE(module.output.find("GameEntrance.Initialize done"), std::string::npos) << module.output;

  // Manual pages made from the programs' help: every setting and every command is in them.
  const fs::path man = prefix_ / "share/man/man1";
  // The raw page source is searched here; the man call below checks that it also renders.
  const std::string shellPage = ReadAll(man / "shell.1");
  const std::string toolPage = ReadAll(man / "shell-tool.1");
  EXPECT_EQ(shellPage.rfind(".TH SHELL 1 ", 0), 0u) << shellPage.substr(0, 200);
  for (const char* text : {"--content-transfers N", "--net-max-send-queue BYTES", ".SH \"RUN-MODULE\"", "usage: shell run-module FILE"}) {
    EXPECT_NE(shellPage.find(text), std::string::npos) << text;
  }
  for (const char* text : {".TH SHELL-TOOL 1 ", ".SH \"BUILD-CONTENT\"", ".SH \"KEYGEN\"", ".SH \"SERVE\"", "--remote-base URL"}) {
    EXPECT_NE(toolPage.find(text), std::string::npos) << text;
  }
  // With -l man takes the given file instead of searching the installed pages. Looking for the
  // option in the rendered text also checks that its hyphens come out as plain ASCII, so that it
  // can be searched for and copied.
  const Ran shown = Run("/usr/bin/man", {"-l", "-Tutf8", (man / "shell.1").string()});
  EXPECT_EQ(shown.code, 0) << shown.output;
  EXPECT_NE(shown.output.find("--script-call-limit SECONDS"), std::string::npos) << shown.output;

  // Bash completion, as bash runs it for a user with the installed programs on PATH.
  const fs::path completions = prefix_ / "share/bash-completion/completions";
  // Sets up what bash hands a completion function: the words typed so far and the index of the
  // last one as the word to complete. "shell --content-tr" gives two words and index 1; a trailing
  // '' stands for an empty word after a space. The candidates are printed one per line, and since
  // printf runs its format once even without arguments, no candidates give a single newline.
  const auto complete = [&](const std::string& program, const std::string& words) {
    // Working in the test's folder makes file completion predictable: it offers the prefix folder,
    // which the --host case looks for.
    const std::string script = "cd '" + dir_.string() + "'; export PATH='" + bin.string() + "':$PATH; source '" + (completions / program).string() +
                               "'; COMP_WORDS=(" + words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); " +
                               (program == "shell" ? "_shell" : "_shell_tool") + "; printf '%s\\n' \"${COMPREPLY[@]}\"";
    return Run("/bin/bash", {"-c", script}).output;
  };
  EXPECT_EQ(complete("shell", "shell --content-tr"), "--content-transfers\n");
  // A lone newline means that nothing was offered.
  EXPECT_EQ(complete("shell", "shell run-module game.lua --op"), "\n") << "run-module does not take --opener";
  EXPECT_EQ(complete("shell", "shell --frames ''"), "\n") << "a number is not a file";
  EXPECT_NE(complete("shell", "shell --host ''").find("prefix"), std::string::npos) << "a FILE is completed from files";
  EXPECT_EQ(complete("shell-tool", "shell-tool bu"), "build-content\n");
  EXPECT_EQ(complete("shell-tool", "shell-tool serve --game"), "--game-port\n");
}

// `cpack -G DEB` makes one package of the same install that declares the libraries it links and
// the font its labels need.
TEST_F(Install, TheDebianPackageDeclaresItsRuntimeDependencies) {
  const fs::path build = fs::path(SHELL_APP_PATH).parent_path();
  // The configuration comes from the build tree, but -B sends the result to the temporary folder,
  // so no package is left in the build.
  const Ran packed = Run("/usr/bin/cpack", {"-G", "DEB", "--config", (build / "CPackConfig.cmake").string(), "-B",
                                            (dir_ / "packages").string()});
  ASSERT_EQ(packed.code, 0) << packed.output;
  fs::path deb;
  // cpack leaves its own working folder beside the package, so the package is picked by its
  // extension.
  for (const auto& item : fs::directory_iterator(dir_ / "packages")) {
    if (item.path().extension() == ".deb") deb = item.path();
  }
  ASSERT_FALSE(deb.empty()) << packed.output;
  const Ran depends = Run("/usr/bin/dpkg-deb", {"-f", deb.string(), "Depends"});
  EXPECT_EQ(depends.code, 0);
  // The names are matched as parts of the field, because the packages carry suffixes that vary
  // between systems: "libsdl2" also matches "libsdl2-2.0-0".
  for (const char* package : {"fonts-wqy-microhei", "libcurl4", "libsdl2", "liblua5.4", "libssl3", "libzip4"}) {
    EXPECT_NE(depends.output.find(package), std::string::npos) << package << " in: " << depends.output;
  }
  // The listing shows paths relative to the package root, hence the leading "./". The files belong
  // under /usr here, not under the temporary prefix of the other test.
  const Ran contents = Run("/usr/bin/dpkg-deb", {"-c", deb.string()});
  for (const char* file : {"./usr/bin/shell", "./usr/bin/shell-tool", "./usr/share/client-shell/scripts/run-demo.sh",
                           "./usr/share/doc/client_shell/README.md", "./usr/share/man/man1/shell.1",
                           "./usr/share/man/man1/shell-tool.1", "./usr/share/bash-completion/completions/shell",
                           "./usr/share/bash-completion/completions/shell-tool"}) {
    EXPECT_NE(contents.output.find(file), std::string::npos) << file;
  }
}

}  // namespace
