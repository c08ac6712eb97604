// The shell on a real terminal (a pseudo-terminal): the loading panel is one live line, and a log
// line that comes while it is open starts a line of its own.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/Encryption.h"
#include "platform/core/ChildProcess.h"
#include "platform/core/FileIo.h"
#include "platform/core/UniqueFd.h"
#include "tests/support/ShellPackage.h"
#include "tests/support/TestHttpServer.h"

namespace fs = std::filesystem;

namespace {

class TerminalOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("terminal-output-test-" + std::to_string(::getpid()));
    test_support::WriteShellPackage(root_, server_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Reads the terminal until `text` has arrived (after `from`), or 30 s have passed.
  bool ReadUntil(int master, const std::string& text, std::size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (output_.find(text, from) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) return false;  // the terminal closed: the shell has ended
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  fs::path root_;
  test_support::TestHttpServer server_;
  std::string output_;
};

TEST_F(TerminalOutputTest, ALogLineAfterTheLiveProgressLineStartsALineOfItsOwn) {
  server_.SetBody("/versionlist", Encryption::EncrypConfig(R"({"VersionList": [{"version": "1.0.0", "newVersion": "1.0.0"}]})"));
  const UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(master) << "no pseudo-terminal";
  ASSERT_EQ(::grantpt(master.get()), 0);
  ASSERT_EQ(::unlockpt(master.get()), 0);
  const std::string terminal = ::ptsname(master.get());
  ChildProcess::Options options;
  options.streams[0] = ChildProcess::Stream::ReadFrom(terminal);
  options.streams[1] = ChildProcess::Stream::AppendTo(terminal);
  options.streams[2] = ChildProcess::Stream::AppendTo(terminal);
  std::vector<std::string> argv{SHELL_APP_PATH};
  for (const std::string& arg : test_support::ShellPackageArgs(root_, 200)) argv.push_back(arg);
  ChildProcess shell(argv, options);
  ASSERT_TRUE(ReadUntil(master.get(), "[info] entered the game scene")) << output_;
  ASSERT_TRUE(FileIo::WriteAll(master.get(), "q\n"));
  ASSERT_TRUE(ReadUntil(master.get(), "stopped: quit with status 0")) << output_;
  EXPECT_EQ(shell.WaitFor(std::chrono::seconds(30)), std::optional<int>(0));
  // The live line is drawn in place (no "loading:" lines on a terminal)...
  EXPECT_NE(output_.find("\r\033[K[##############################] 100.0% 不需要更新!"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("loading: "), std::string::npos) << output_;
  // ...and ended before every line that follows it.
  for (const char* after : {"[info] entered the game scene", "scene: switched to", "stopped: "}) {
    const std::size_t at = output_.find(after);
    ASSERT_NE(at, std::string::npos) << after;
    ASSERT_GT(at, 0u);
    EXPECT_EQ(output_[at - 1], '\n') << after << " continues a line:\n" << output_;
  }
}

}  // namespace
