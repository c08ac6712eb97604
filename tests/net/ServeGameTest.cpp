// CNetwork against the real `shell-tool serve --game-port`: what a script module does after
// Connect (heartbeats answered with the server's time, its own messages echoed).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <regex>

#include "tests/net/NetTestSupport.h"

extern char** environ;

namespace nettest {
namespace {

// `shell-tool serve --game-port 0`, its output read line by line; killed when it goes away.
class GameServe {
 public:
  GameServe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    out_ = fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<std::string> args = {SHELL_TOOL_PATH, "serve", "--game-port", "0"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, SHELL_TOOL_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) throw std::runtime_error("could not start " SHELL_TOOL_PATH);
    static const std::regex game(R"(serve: game server listening on 127\.0\.0\.1:(\d+))");
    for (int i = 0; i < 2; ++i) {
      const auto line = NextLine();
      std::smatch match;
      if (line && std::regex_match(*line, match, game)) port_ = std::stoi(match[1]);
    }
    if (port_ == 0) throw std::runtime_error("serve announced no game port");
  }
  ~GameServe() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(out_);
  }
  int Port() const { return port_; }

  std::optional<std::string> NextLine() {
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
      if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      pollfd readable{out_, POLLIN, 0};
      if (::poll(&readable, 1, 100) <= 0) continue;
      char chunk[4096];
      const ssize_t got = ::read(out_, chunk, sizeof chunk);
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int port_ = 0;
  std::string buffer_;
};

struct ServeGameTest : NetFixture {
  std::vector<NetMessage> Only(std::int32_t id) const {
    std::vector<NetMessage> out;
    for (const auto& m : entrance->messages) {
      if (m.messageID == id) out.push_back(m);
    }
    return out;
  }
};

TEST_F(ServeGameTest, HeartbeatsAreAnsweredWithTheServersTimeAndMessagesEchoed) {
  GameServe serve;
  network->Connect("127.0.0.1", serve.Port());
  ASSERT_TRUE(WaitFor([&] { return network->TcpClientNow()->Connected(); }));
  ASSERT_TRUE(PumpUntil([&] { return !entrance->serverTimes.empty(); }));
  const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_EQ(entrance->serverTimes[0].ClientTime(), 1);  // whole seconds of the shell's clock
  EXPECT_GT(entrance->serverTimes[0].NowTime(), nowMs - 600000);
  EXPECT_EQ(network->CheckTheTime(), 0);

  UserheartV2::ReqHeart anyMessage;
  anyMessage.SetClientTime(99);
  network->SendToServer(2001, &anyMessage);
  ASSERT_TRUE(PumpUntil([&] { return Only(2001).size() == 1; }));
  EXPECT_EQ(*Only(2001)[0].messageBody, anyMessage.ToByteArray());
  EXPECT_EQ(entrance->Ids(), (std::vector<std::int32_t>{257, 2001}));

  std::vector<std::string> lines;
  for (int i = 0; i < 3; ++i) lines.push_back(serve.NextLine().value_or("(none)"));
  EXPECT_EQ(lines[0].rfind("serve: game #1: connected from port ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("serve: game #1: frame 1009 body 2 bytes: ReqHeart clientTime=1 -> ResHeart nowTime=", 0),
            0u)
      << lines[1];
  EXPECT_EQ(lines[2], "serve: game #1: frame 2001 body 2 bytes -> echoed");
}

}  // namespace
}  // namespace nettest
