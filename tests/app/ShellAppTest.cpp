// The `shell` executable end to end: a real package folder, a real server on 127.0.0.1, and the
// terminal front end driven through stdin and read from stdout.
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <sstream>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flow/Encryption.h"
#include "tests/support/ShellProcess.h"
#include "tests/support/ShellPackage.h"
#include "tests/support/TestHttpServer.h"

namespace fs = std::filesystem;

namespace {

using test_support::ShellProcess;

// Gives each test a package folder and a local HTTP server. A test that runs the flow sets the
// server's answer for /versionlist, starts the shell, and then takes turns waiting for a line of
// output and sending a line of input. Waiting before each send keeps the input in step with what
// the shell is asking.
class ShellAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("shell-app-test-" + std::to_string(getpid()));
    test_support::WriteShellPackage(root_, server_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Points the shell at the package under root_, so it is of use only after SetUp. The list is a
  // fresh copy, which a test may extend.
  std::vector<std::string> Args() const {
    return test_support::ShellPackageArgs(root_, 200);
  }
  // Puts the text of one JSON object into the list and encrypts the whole, the form in which the
  // tests serve it. The entry is inserted as it stands, so it must be valid JSON.
  static std::string VersionList(const std::string& entry) {
    return Encryption::EncrypConfig("{\"VersionList\": [" + entry + "]}");
  }

  fs::path root_;
  test_support::TestHttpServer server_;
};

TEST_F(ShellAppTest, APromptIsPressedFromStdinAndTheFlowEntersTheGame) {
  // Set before the shell starts, so that its first request is sure to fail.
  server_.SetBody("/versionlist", "unavailable", 500);
  ShellProcess shell(Args());
  ASSERT_TRUE(shell.WaitFor("prompt: 请求配置信息错误!请检查网络或设备是否正常,再尝试...")) << shell.Output();
  ASSERT_TRUE(shell.WaitFor("[enter] 重新连接")) << shell.Output();
  // The answer is changed while the shell waits at the prompt. It must be in place before the
  // empty line is sent, because that line is the enter key that starts the retry.
  server_.SetBody("/versionlist", VersionList(R"({"version": "1.0.0", "newVersion": "1.0.0"})"));
  ASSERT_TRUE(shell.Send(""));
  ASSERT_TRUE(shell.WaitFor("loading: [##############################] 100.0% 不需要更新!")) << shell.Output();
  ASSERT_TRUE(shell.WaitFor("scene: switched to MainScene_HotFix")) << shell.Output();
  ASSERT_TRUE(shell.Send("q"));
  ASSERT_TRUE(shell.WaitFor("stopped: quit with status 0 in the game scene MainScene_HotFix")) << shell.Output();
  EXPECT_EQ(shell.Wait(), 0);
  // One failed request and one retry. A higher count would mean that the shell had asked again
  // without the user.
  EXPECT_EQ(server_.CountFor("/versionlist"), 2u);
}

TEST_F(ShellAppTest, CancelDeclinesAnOptionalInstallerAndUnknownCommandsAreNamed) {
  // The newer version on offer leads to the installer prompt, which has a cancel choice here.
  server_.SetBody("/versionlist", VersionList(R"({"version": "1.0.0", "newVersion": "2.0.0"})"));
  ShellProcess shell(Args());
  ASSERT_TRUE(shell.WaitFor("[c] 取消")) << shell.Output();
  // An unknown command and help must both leave the prompt open, which the later "c" proves by
  // still being accepted.
  ASSERT_TRUE(shell.Send("frobnicate"));
  ASSERT_TRUE(shell.WaitFor("unknown command 'frobnicate'; type help")) << shell.Output();
  ASSERT_TRUE(shell.Send("help"));
  ASSERT_TRUE(shell.WaitFor("  q  quit")) << shell.Output();
  ASSERT_TRUE(shell.Send("c"));
  ASSERT_TRUE(shell.WaitFor("scene: switched to MainScene_HotFix")) << shell.Output();
  ASSERT_TRUE(shell.Send("q"));
  EXPECT_EQ(shell.Wait(), 0);
}

TEST_F(ShellAppTest, HelpListsEverySettingAndBadOptionsAreUsageErrors) {
  {
    ShellProcess shell({"--help"});
    ASSERT_TRUE(shell.WaitFor("SHELL_LOG_COLLECTOR")) << shell.Output();
    // The process has ended before the output is searched for what must be absent, so no later
    // text can slip past.
    EXPECT_EQ(shell.Wait(), 0);
    EXPECT_NE(shell.Output().find("shell run-module FILE"), std::string::npos) << shell.Output();
    EXPECT_NE(shell.Output().find("shell --version"), std::string::npos) << shell.Output();
    // --help is set while its own text is printed; only settings given besides it say so.
    EXPECT_EQ(shell.Output().find("from the option"), std::string::npos) << shell.Output();
  }
  {
    ShellProcess shell({"--help", "--seconds", "5"});
    ASSERT_TRUE(shell.WaitFor("SHELL_LOG_COLLECTOR")) << shell.Output();
    EXPECT_EQ(shell.Wait(), 0);
    EXPECT_NE(shell.Output().find("now \"5\" from the option"), std::string::npos) << shell.Output();
    // --help is the only other option given, so a second value marked this way would be its own.
    EXPECT_EQ(shell.Output().find("now \"1\" from the option"), std::string::npos) << shell.Output();
  }
  {
    ShellProcess shell({"--version"});
    EXPECT_EQ(shell.Wait(), 0);
    EXPECT_EQ(shell.Output().rfind("shell ", 0), 0u) << shell.Output();
  }
  ShellProcess shell({"--no-such-option"});
  EXPECT_EQ(shell.Wait(), 2);
}

// With --json-log every line the shell prints, its own terminal lines too, is one JSON object.
TEST_F(ShellAppTest, JsonLogPrintsOnlyJsonLines) {
  server_.SetBody("/versionlist", VersionList(R"({"version": "1.0.0", "newVersion": "1.0.0"})"));
  const fs::path err = root_ / "stderr.log";
  std::vector<std::string> args = Args();
  args.push_back("--json-log");
  // stderr goes to a file of its own, so that both streams can be checked line by line.
  ShellProcess shell(args, err.string());
  ASSERT_TRUE(shell.WaitFor(R"({"terminal":"scene: switched to MainScene_HotFix"})")) << shell.Output();
  ASSERT_TRUE(shell.Send("q"));
  EXPECT_EQ(shell.Wait(), 0);
  std::ifstream errIn(err);
  const std::string errText{std::istreambuf_iterator<char>(errIn), std::istreambuf_iterator<char>()};
  int lines = 0;
  // Read after the shell has exited, when both texts are complete.
  for (const std::string* text : {&shell.Output(), &errText}) {
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
      ++lines;
      nlohmann::json parsed;
      EXPECT_NO_THROW(parsed = nlohmann::json::parse(line)) << line;
      // A bare number or string is valid JSON too, so parsing alone is not enough. If parsing
      // throws, parsed stays null and this check fails as well.
      EXPECT_TRUE(parsed.is_object()) << line;
    }
  }
  // Without any output the loop would have nothing to check and the test would pass.
  EXPECT_GT(lines, 5);
  for (const char* kind : {R"({"terminal":"state: 3 LoadConfiged"})", R"({"terminal":"loading: )",
                           R"({"terminal":"stopped: quit with status 0 in the game scene MainScene_HotFix"})"}) {
    EXPECT_NE(shell.Output().find(kind), std::string::npos) << kind << "\n" << shell.Output();
  }
}

TEST_F(ShellAppTest, HelpNamesTheCipherSettingsButNeverTheirValues) {
  ShellProcess shell({"--help", "--aes-key", "given-key-16-byt"});
  ASSERT_TRUE(shell.WaitFor("--aes-iv")) << shell.Output();
  EXPECT_EQ(shell.Wait(), 0);
  EXPECT_NE(shell.Output().find("--aes-key"), std::string::npos);
  // The last string is the value given on the command line above. Help prints the value of
  // --seconds when it is given, but for a cipher setting it may show only the name.
  for (const char* secret : {"kmtrwbyz7h42n9.5", "5c513005265783a4a1e3e0d6c263b988", "given-key-16-byt"}) {
    EXPECT_EQ(shell.Output().find(secret), std::string::npos) << secret;
  }
}

}  // namespace
