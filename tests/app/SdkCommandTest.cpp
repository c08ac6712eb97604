// SDK events sent to the real `shell` from stdin and from the timed events of its host file.
#include <gtest/gtest.h>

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

// Fixture for tests that need the shell to reach the game scene unaided. The package folder
// carries the process id, so test processes running side by side don't write into one another's
// files, and TearDown empties the path for the next test of the same process.
class SdkCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sdk-command-test-" + std::to_string(getpid()));
    test_support::WriteShellPackage(root_, server_);
    // Version and newVersion are both 1.0.0, so the update flow finds nothing to fetch and enters
    // the game scene without a prompt that a test would have to answer.
    server_.SetBody("/versionlist",
                    Encryption::EncrypConfig(R"({"VersionList": [{"version": "1.0.0", "newVersion": "1.0.0"}]})"));
  }
  void TearDown() override { fs::remove_all(root_); }

  // Without a host file the --host option is left out altogether, rather than passed with an empty
  // path.
  std::vector<std::string> Args(const std::string& hostFile = "") const {
    std::vector<std::string> args = test_support::ShellPackageArgs(root_, 200);
    if (!hostFile.empty()) {
      args.push_back("--host");
      args.push_back(hostFile);
    }
    return args;
  }
  std::string WriteHostFile(const std::string& json) const {
    const fs::path path = root_ / "host.json";
    // The unnamed stream dies at the end of this statement, which flushes and closes the file
    // before its path is handed to a shell that will read it.
    std::ofstream(path, std::ios::binary) << json;
    return path.string();
  }

  fs::path root_;
  test_support::TestHttpServer server_;
};

TEST_F(SdkCommandTest, LinesReachTheSdkObjectOfTheGameSceneWithTheirTextAsTyped) {
  ShellProcess shell(Args());
  // Sent while the scene switch is still to come. An event without a receiver is reported as lost
  // and is not queued for later.
  ASSERT_TRUE(shell.Send("sdk SDKLoginSuccess early"));
  ASSERT_TRUE(shell.WaitFor("sdk: SDKLoginSuccess (5 bytes) is lost: there is no SDKCallBack object yet")) << shell.Output();
  // The same entry point has to be tried again after the switch: now the object exists, and the
  // report changes from lost to dropped because no callback is installed.
  ASSERT_TRUE(shell.WaitFor("scene: switched to MainScene_HotFix")) << shell.Output();
  ASSERT_TRUE(shell.Send(R"(sdk SDKLoginSuccess {"uid":"u77"})"));
  ASSERT_TRUE(shell.WaitFor("sdk: SDKLoginSuccess (13 bytes) dropped: SDKLoginCallback is not installed"))
      << shell.Output();
  ASSERT_TRUE(shell.Send("sdk SDKPaySuccess  two  spaces "));  // the one space after ENTRY is the only one taken
  // What remains is one blank, "two", two blanks, "spaces" and one blank: 1 + 3 + 2 + 6 + 1 = 13
  // bytes, so neither end is trimmed.
  ASSERT_TRUE(shell.WaitFor("sdk: SDKPaySuccess (13 bytes) dropped: SDKPayCallback is not installed")) << shell.Output();
  ASSERT_TRUE(shell.Send("sdk SuspendGame"));
  ASSERT_TRUE(shell.WaitFor("sdk: SuspendGame (0 bytes) dropped: SuspendGameCallback is not installed")) << shell.Output();
  // One event serves two callbacks, so two reports are due, both with the singular "byte".
  ASSERT_TRUE(shell.Send("sdk GetADVReward 1"));
  ASSERT_TRUE(shell.WaitFor("sdk: GetADVReward (1 byte) dropped: ADRewardCallback is not installed")) << shell.Output();
  ASSERT_TRUE(shell.WaitFor("sdk: GetADVReward (1 byte) dropped: AdvPlayCompleteCallBack is not installed"))
      << shell.Output();
  ASSERT_TRUE(shell.Send("sdk NoSuchEntry x"));
  ASSERT_TRUE(shell.WaitFor("sdk: 'NoSuchEntry' is not an SDK entry point; use one of SDKLoginSuccess,")) << shell.Output();
  ASSERT_TRUE(shell.Send("sdk"));
  ASSERT_TRUE(shell.WaitFor("usage: sdk ENTRY TEXT")) << shell.Output();
  ASSERT_TRUE(shell.Send("help"));
  ASSERT_TRUE(shell.WaitFor("  sdk  ENTRY TEXT  send the SDK event ENTRY")) << shell.Output();
  ASSERT_TRUE(shell.Send("q"));
  EXPECT_EQ(shell.Wait(), 0);
}

// The file lists the times 2.5, 0 and 2.5, and the event at 0 must still come first. The two
// events at 2.5 s are expected in file order. The escaped quotes count as single characters once
// parsed, which gives 13 bytes for the login text.
TEST_F(SdkCommandTest, TimedEventsOfTheHostFileAreSentInTimeOrder) {
  // The first comes before the game scene exists and is lost, as a host's early message would be.
  const std::string host = WriteHostFile(R"({"getDeviceBrand": "Brand", "@events": [
      {"at": 2.5, "entry": "ServerVerificationSuccess", "text": "verified"},
      {"at": 0, "entry": "SDKLogout"},
      {"at": 2.5, "entry": "SDKLoginSuccess", "text": "{\"uid\":\"u77\"}"}]})");
  ShellProcess shell(Args(host));
  ASSERT_TRUE(shell.WaitFor("sdk: at 0 s: SDKLogout (0 bytes) is lost")) << shell.Output();
  ASSERT_TRUE(shell.WaitFor("scene: switched to MainScene_HotFix")) << shell.Output();
  ASSERT_TRUE(shell.WaitFor("sdk: at 2.5 s: sending ServerVerificationSuccess (8 bytes)")) << shell.Output();
  ASSERT_TRUE(shell.WaitFor("sdk: at 2.5 s: sending SDKLoginSuccess (13 bytes)")) << shell.Output();
  ASSERT_TRUE(shell.WaitFor("sdk: ServerVerificationSuccess (8 bytes) dropped: ServerVerificationCallback")) << shell.Output();
  ASSERT_TRUE(shell.WaitFor("sdk: SDKLoginSuccess (13 bytes) dropped: SDKLoginCallback")) << shell.Output();
  ASSERT_TRUE(shell.Send("q"));
  EXPECT_EQ(shell.Wait(), 0);
}

TEST_F(SdkCommandTest, ABadEventInTheHostFileStopsTheStart) {
  // In turn: an unknown entry name, a negative time, no time, an unknown key, and an object where
  // a list belongs. Each one must end the program with status 2.
  for (const char* events : {R"([{"at": 1, "entry": "SDKLogin"}])", R"([{"at": -1, "entry": "SDKLogout"}])",
                             R"([{"entry": "SDKLogout"}])", R"([{"at": 1, "entry": "SDKLogout", "txt": "x"}])",
                             R"({"at": 1})"}) {
    // The fragment is wrapped into a whole document, for example {"@events": {"at": 1}} in the
    // last round. Rewriting the same host file is fine because Wait has seen the previous shell
    // end.
    ShellProcess shell(Args(WriteHostFile(std::string(R"({"@events": )") + events + "}")));
    EXPECT_EQ(shell.Wait(), 2) << events;
  }
}

}  // namespace
