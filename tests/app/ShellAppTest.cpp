// The `shell` executable end to end: a real package folder, a real server on 127.0.0.1, and the
// terminal front end driven through stdin and read from stdout.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flow/Encryption.h"
#include "tests/web/HttpTestServer.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

// The shell as a child process with pipes on stdin and stdout.
class ShellProcess {
 public:
  explicit ShellProcess(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> argv{SHELL_APP_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, SHELL_APP_PATH, &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    if (rc != 0) throw std::runtime_error("cannot start the shell");
  }
  ~ShellProcess() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(stdout_);
  }

  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(stdin_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Reads until the output holds `text` or the bound passes; returns whether it appeared.
  bool WaitFor(const std::string& text, int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (output_.find(text, scanned_) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{stdout_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[4096];
      const ssize_t n = read(stdout_, buffer, sizeof buffer);
      if (n <= 0) return output_.find(text, scanned_) != std::string::npos;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    scanned_ = output_.find(text, scanned_) + text.size();
    return true;
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& Output() const { return output_; }

 private:
  pid_t pid_ = 0;
  int stdin_ = -1;
  int stdout_ = -1;
  bool exited_ = false;
  std::string output_;
  std::size_t scanned_ = 0;
};

class ShellAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("shell-app-test-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "package");
    const std::string config = "{\"ConfigList\": \"" + server_.Url("/versionlist") + "\", \"CenterServerURL\": \"" +
                               server_.Url("/center") + "\", \"AppVersion\": \"1.0.0\", \"Platform\": 1}";
    std::ofstream(root_ / "package" / "CClientInfo.json", std::ios::binary) << Encryption::EncrypConfig(config);
    server_.SetBody("/center", "ok");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::vector<std::string> Args() const {
    return {"--package", (root_ / "package").string(), "--data", (root_ / "data").string(), "--opener", "",
            "--connect-timeout", "2", "--frame-rate", "200"};
  }
  static std::string VersionList(const std::string& entry) {
    return Encryption::EncrypConfig("{\"VersionList\": [" + entry + "]}");
  }

  fs::path root_;
  HttpTestServer server_;
};

TEST_F(ShellAppTest, APromptIsPressedFromStdinAndTheFlowEntersTheGame) {
  server_.SetBody("/versionlist", "unavailable", 500);
  ShellProcess shell(Args());
  ASSERT_TRUE(shell.WaitFor("prompt: 请求配置信息错误!请检查网络或设备是否正常,再尝试...")) << shell.Output();
  ASSERT_TRUE(shell.WaitFor("[enter] 重新连接")) << shell.Output();
  server_.SetBody("/versionlist", VersionList(R"({"version": "1.0.0", "newVersion": "1.0.0"})"));
  shell.Send("");
  ASSERT_TRUE(shell.WaitFor("loading: [##############################] 100.0% 不需要更新!")) << shell.Output();
  ASSERT_TRUE(shell.WaitFor("scene: switched to MainScene_HotFix")) << shell.Output();
  shell.Send("q");
  ASSERT_TRUE(shell.WaitFor("stopped: the update flow is in state 12 ResLoading")) << shell.Output();
  EXPECT_EQ(shell.Wait(), 0);
  EXPECT_EQ(server_.CountFor("/versionlist"), 2u);
}

TEST_F(ShellAppTest, CancelDeclinesAnOptionalInstallerAndUnknownCommandsAreNamed) {
  server_.SetBody("/versionlist", VersionList(R"({"version": "1.0.0", "newVersion": "2.0.0"})"));
  ShellProcess shell(Args());
  ASSERT_TRUE(shell.WaitFor("[c] 取消")) << shell.Output();
  shell.Send("frobnicate");
  ASSERT_TRUE(shell.WaitFor("unknown command 'frobnicate'; type help")) << shell.Output();
  shell.Send("help");
  ASSERT_TRUE(shell.WaitFor("  q  quit")) << shell.Output();
  shell.Send("c");
  ASSERT_TRUE(shell.WaitFor("scene: switched to MainScene_HotFix")) << shell.Output();
  shell.Send("q");
  EXPECT_EQ(shell.Wait(), 0);
}

TEST_F(ShellAppTest, HelpListsEverySettingAndBadOptionsAreUsageErrors) {
  {
    ShellProcess shell({"--help"});
    ASSERT_TRUE(shell.WaitFor("SHELL_LOG_COLLECTOR")) << shell.Output();
    EXPECT_EQ(shell.Wait(), 0);
  }
  ShellProcess shell({"--no-such-option"});
  EXPECT_EQ(shell.Wait(), 2);
}

}  // namespace
