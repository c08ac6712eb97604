// CNetwork against the real `shell-tool serve --game-port`: what a script module does after
// Connect (heartbeats answered with the server's time, its own messages echoed).
#include <optional>
#include <regex>

#include "tests/support/NetTestSupport.h"
#include "tests/support/PipedProcess.h"

namespace nettest {
namespace {

// `shell-tool serve --game-port 0`, its output read line by line; killed when it goes away.
class GameServe {
 public:
  // Asks for port 0, by convention any free port, so the number the process really got has to be
  // read back from its output. Both members are initialised before the body runs, so a throw below
  // still destroys the process.
  GameServe() : process_(SHELL_TOOL_PATH, {"serve", "--game-port", "0"}) {
    static const std::regex game(R"(serve: game server listening on 127\.0\.0\.1:(\d+))");
    // The loop has no break: two startup lines are consumed even when the first one matches. The
    // test's own reads therefore begin at the first line about a connection.
    for (int i = 0; i < 2; ++i) {
      const auto line = process_.NextLine(PATIENCE);
      std::smatch match;
      if (line && std::regex_match(*line, match, game)) port_ = std::stoi(match[1]);
    }
    // Zero is the mark for "no matching line", which also covers output that ended or stayed
    // silent.
    if (port_ == 0) throw std::runtime_error("serve announced no game port");
  }
  int Port() const { return port_; }
  std::optional<std::string> NextLine() { return process_.NextLine(PATIENCE); }

 private:
  test_support::PipedProcess process_;
  int port_ = 0;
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
  // Allows ten minutes (600000 ms) of difference between the two clock readings. Ours is taken
  // after the answer arrived, so the server's may be a little lower.
  EXPECT_GT(entrance->serverTimes[0].NowTime(), nowMs - 600000);
  EXPECT_EQ(network->CheckTheTime(), 0);

  UserheartV2::ReqHeart anyMessage;
  anyMessage.SetClientTime(99);
  network->SendToServer(2001, &anyMessage);
  ASSERT_TRUE(PumpUntil([&] { return Only(2001).size() == 1; }));
  EXPECT_EQ(*Only(2001)[0].messageBody, anyMessage.ToByteArray());
  // The heartbeat's answer went to serverTimes, so it must not show up among the plain messages.
  EXPECT_EQ(entrance->Ids(), (std::vector<std::int32_t>{257, 2001}));

  std::vector<std::string> lines;
  // A missing line becomes "(none)", so the checks below fail with readable text instead of
  // reading an empty optional.
  for (int i = 0; i < 3; ++i) lines.push_back(serve.NextLine().value_or("(none)"));
  EXPECT_EQ(lines[0].rfind("serve: game #1: connected from port ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("serve: game #1: frame 1009 body 2 bytes: ReqHeart clientTime=1 -> ResHeart nowTime=", 0),
            0u)
      << lines[1];
  EXPECT_EQ(lines[2], "serve: game #1: frame 2001 body 2 bytes -> echoed");
}

}  // namespace
}  // namespace nettest
