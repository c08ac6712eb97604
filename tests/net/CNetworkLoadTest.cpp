// CNetwork under load and faults, against a real Asio game server on 127.0.0.1: a send the peer
// does not take, a flood with heartbeats, a receive backlog past its limit, a reconnect with a
// backlog of the old connection, and the limits of the settings.
#include <limits>

#include "platform/core/Settings.h"
#include "tests/support/ShellSettings.h"
#include "tests/support/NetTestSupport.h"

namespace nettest {
namespace {

using Ids = std::vector<std::int32_t>;

// A message of raw bytes of any size.
struct Blob final : IMessage {
  std::vector<std::uint8_t> bytes;
  explicit Blob(std::size_t size, std::uint8_t fill) : bytes(size, fill) {}
  void WriteTo(ProtoOutputStream& output) const override { output.WriteRawBytes(bytes); }
  int CalculateSize() const override { return static_cast<int>(bytes.size()); }
  void MergeFrom(ProtoInputStream&) override {}
};

std::size_t RawQueueSize() {
  CNetwork::LockedQueues queues;
  return queues.Raw().size();
}

std::size_t QueuedTotal() {
  CNetwork::LockedQueues queues;
  return queues.Raw().size() + queues.Decoded().size();
}

// `count` frames 7000, 7001, ... with a 4-byte body holding the index.
std::vector<std::uint8_t> Burst(int count, int firstId = 7000, std::size_t bodySize = 4) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < count; ++i) {
    std::vector<std::uint8_t> body(bodySize, 0);
    for (int b = 0; b < 4 && b < static_cast<int>(bodySize); ++b) body[b] = static_cast<std::uint8_t>(i >> (8 * b));
    const auto f = Frame(firstId + (i % 1000), body);
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

int IndexOf(const std::vector<std::uint8_t>& body) {
  int v = 0;
  for (int b = 0; b < 4; ++b) v |= body[b] << (8 * b);
  return v;
}

using CNetworkLoadTest = NetFixture;

TEST_F(CNetworkLoadTest, ASendThePeerDoesNotTakeIsQueued_ThenClosesTheConnectionWith259) {
  // More than the socket buffers of both ends hold while nobody reads.
  const ScopedSetting queue("net-max-send-queue", std::to_string(128u * 1024 * 1024));
  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  auto peer = server.Peer(0);
  peer->PauseReading();
  const Blob blob(64u * 1024 * 1024, 0x5A);
  log->lines.clear();
  network->SendToServer(700, &blob);
  // The call returned without waiting for the send timeout: nothing is reported yet, and the
  // frame waits in the client's send queue.
  EXPECT_TRUE(log->lines.empty()) << log->lines.front();
  EXPECT_TRUE(network->TcpClientNow()->Connected());
  EXPECT_GT(network->TcpClientNow()->QueuedSendBytes(), 0u);

  // Half a frame is on the wire when the time runs out: the stream is unusable, so the connection
  // is closed and reported like any other loss.
  ASSERT_TRUE(PumpUntilMessages(2));
  EXPECT_EQ(entrance->Ids(), (Ids{257, 259}));
  ASSERT_TRUE(PumpUntil([&] { return log->HasPrefix("===========数据解析错误！！！send timed out"); }));
  EXPECT_TRUE(PumpUntil([&] { return log->HasPrefix("CNetwork-----OnDisconnected========send timed out"); }));
  EXPECT_TRUE(network->TcpClientNow()->IsClosed());
  peer->ResumeReading();  // the peer finds the half frame, then the end of the stream
  EXPECT_TRUE(WaitFor([&] { return peer->ClientClosed(); }));
  // A later send, the heartbeat's too, is refused instead of looking like success.
  log->lines.clear();
  network->SendToServer(701, nullptr);
  EXPECT_EQ(log->lines, (std::vector<std::string>{"断网状态，不能发送数据！"}));
  // One report for the connection, however its pieces fail.
  for (int i = 0; i < 30; ++i) Tick();
  EXPECT_EQ(entrance->Ids(), (Ids{257, 259}));
}

TEST_F(CNetworkLoadTest, FramesQueuedWhileThePeerIsSlowArriveWholeAndInOrder) {
  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  network->TcpClientNow()->SetSendTimeout(0);  // no time limit: the peer reads when the test says
  auto peer = server.Peer(0);
  peer->PauseReading();
  constexpr int kFrames = 12;
  std::vector<Blob> blobs;
  for (int i = 0; i < kFrames; ++i) blobs.emplace_back(1024u * 1024 + static_cast<std::size_t>(i), static_cast<std::uint8_t>(i));
  for (int i = 0; i < kFrames; ++i) network->SendToServer(800 + i, &blobs[static_cast<std::size_t>(i)]);
  EXPECT_GT(network->TcpClientNow()->QueuedSendBytes(), 0u);
  peer->ResumeReading();
  // The module's frames, without the heartbeat the first frame may have sent once connected.
  const auto sent = [&] {
    std::vector<SeenFrame> out;
    for (auto& f : peer->Frames()) {
      if (f.id != NetMessageId::ReqHeart) out.push_back(std::move(f));
    }
    return out;
  };
  ASSERT_TRUE(WaitFor([&] { return sent().size() == static_cast<std::size_t>(kFrames); }))
      << peer->Received().size() << " bytes received, " << network->TcpClientNow()->QueuedSendBytes()
      << " still queued";
  const auto frames = sent();
  for (int i = 0; i < kFrames; ++i) {
    EXPECT_EQ(frames[static_cast<std::size_t>(i)].id, 800 + i);
    EXPECT_EQ(frames[static_cast<std::size_t>(i)].body, blobs[static_cast<std::size_t>(i)].bytes);
  }
  EXPECT_TRUE(WaitFor([&] { return network->TcpClientNow()->QueuedSendBytes() == 0; }));
  // Nothing but whole frames went out.
  std::size_t total = 0;
  for (const auto& f : peer->Frames()) total += f.length;
  EXPECT_EQ(peer->Received().size(), total);
}

TEST_F(CNetworkLoadTest, AMessageAboveTheSendQueueLimitIsRefusedAndNothingOfItIsWritten) {
  const ScopedSetting queue("net-max-send-queue", "1000");
  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  auto peer = server.Peer(0);
  log->lines.clear();
  const Blob big(2000, 0x77);
  EXPECT_FALSE(network->SendToServer(900, &big));  // the script learns that it never left
  ASSERT_EQ(log->lines.size(), 1u);
  EXPECT_EQ(log->lines[0].rfind("===========数据解析错误！！！", 0), 0u) << log->lines[0];
  EXPECT_NE(log->lines[0].find("--net-max-send-queue"), std::string::npos) << log->lines[0];
  // The stream is intact: the next frame arrives alone and whole.
  const Blob small(990, 0x11);  // exactly at the limit with its header
  EXPECT_TRUE(network->SendToServer(901, &small));
  ASSERT_TRUE(WaitFor([&] { return !OnlyFrames(peer->Frames(), 901).empty(); }));
  const auto frames = peer->Frames();
  EXPECT_TRUE(OnlyFrames(frames, 900).empty());
  EXPECT_EQ(OnlyFrames(frames, 901)[0].body, small.bytes);
  EXPECT_TRUE(network->TcpClientNow()->Connected());
}

TEST_F(CNetworkLoadTest, AFloodDoesNotHideTheHeartbeatRepliesThatArrived) {
  GameTestServer server;
  network->Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(WaitFor([&] { return network->TcpClientNow()->Connected(); }));
  auto peer = server.Peer(0);
  // Far more than the frames of the test dispatch at 200 a frame, sent before any reply.
  constexpr int kFlood = 30000;
  ASSERT_TRUE(peer->Send(Burst(kFlood)));
  peer->AnswerHeartbeats(4242);
  std::size_t expected = 1 + kFlood;  // the 257 and the flood
  for (int beat = 1; beat <= 3; ++beat) {
    SCOPED_TRACE("beat " + std::to_string(beat));
    if (beat == 1) {
      Tick();  // the first beat is due at once
    } else {
      test.Step(15);
    }
    ASSERT_TRUE(WaitFor([&] { return OnlyFrames(peer->Frames(), 1009).size() == static_cast<std::size_t>(beat); }));
    // The reply has arrived, behind thousands of messages still waiting for their frame.
    ++expected;
    ASSERT_TRUE(WaitFor([&] { return QueuedTotal() + entrance->messages.size() + entrance->serverTimes.size() == expected; }));
  }
  log->lines.clear();
  test.Step(15);  // the fourth beat falls due: every earlier one was answered
  EXPECT_NE(network->TcpClientNow(), nullptr);
  EXPECT_FALSE(log->Has("心跳包超时============关闭网络"));
  EXPECT_TRUE(WaitFor([&] { return OnlyFrames(peer->Frames(), 1009).size() == 4u; }));
  // Everything is dispatched in the order it came, the replies to ProcessServerTime.
  ASSERT_TRUE(PumpUntil([&] { return entrance->messages.size() == 1u + kFlood && entrance->serverTimes.size() >= 3; }));
  for (int i = 0; i < kFlood; ++i) {
    const NetMessage& m = entrance->messages[1 + static_cast<std::size_t>(i)];
    ASSERT_EQ(m.messageID, 7000 + i % 1000);
    ASSERT_EQ(IndexOf(*m.messageBody), i);
  }
  EXPECT_EQ(entrance->serverTimes[0].NowTime(), 4242);
}

TEST_F(CNetworkLoadTest, FramesReachTheDispatchQueueAsFastAsTheyArrive) {
  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  constexpr int kFrames = 40000;
  ASSERT_TRUE(server.Peer(0)->Send(Burst(kFrames)));
  // Without frames; the network task alone moves them (one a millisecond would need 40 s, more
  // than the test's patience).
  ASSERT_TRUE(WaitFor([] { return QueuedTotal() == static_cast<std::size_t>(kFrames); }));
  ASSERT_TRUE(WaitFor([] { return RawQueueSize() == 0; }));
  // The frame's budget is unchanged.
  Tick();
  EXPECT_EQ(entrance->messages.size(), 1u + CNetwork::MAXDEALPACKPERFRAME);
}

TEST_F(CNetworkLoadTest, AReceiveBacklogPastItsLimitClosesWith259AndSaysWhy) {
  // Each message counts its body and a fixed share for its record.
  const std::size_t perMessage = 100 + CNetwork::MESSAGE_OVERHEAD;
  const ScopedSetting backlog("net-max-backlog", std::to_string(perMessage * 50 + perMessage / 2));
  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  entrance->messages.clear();
  Tick();  // the 257 is dispatched: the backlog is empty
  auto peer = server.Peer(0);
  ASSERT_TRUE(peer->Send(Burst(200, 7000, 100)));
  ASSERT_TRUE(WaitFor([] { return QueuedTotal() == 51; }));  // 50 messages and the 259
  ASSERT_TRUE(PumpUntilMessages(51));
  ASSERT_EQ(entrance->messages.size(), 51u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(IndexOf(*entrance->messages[static_cast<std::size_t>(i)].messageBody), i);
  EXPECT_EQ(entrance->messages[50].messageID, 259);
  EXPECT_TRUE(PumpUntil([&] {
    return log->HasPrefix("CNetwork-----OnDisconnected========received messages waiting for dispatch");
  }));
  bool named = false;
  for (const auto& l : log->lines) named = named || l.find("--net-max-backlog") != std::string::npos;
  EXPECT_TRUE(named);
  EXPECT_TRUE(network->TcpClientNow()->IsClosed());
  EXPECT_TRUE(WaitFor([&] { return peer->ClientClosed(); }));
  // The backlog is paid back as messages are dispatched: a new connection takes frames again.
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  ASSERT_TRUE(server.Peer(1)->Send(Burst(40, 7000, 100)));
  ASSERT_TRUE(PumpUntilMessages(52 + 40));
  EXPECT_EQ(entrance->messages.back().messageID, 7039);
}

TEST_F(CNetworkLoadTest, AReconnectKeepsTheOldConnectionsMessagesBeforeTheNew257) {
  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  constexpr int kOld = 5000;
  ASSERT_TRUE(server.Peer(0)->Send(Burst(kOld)));
  // Every frame of the old connection has been read; many may still wait in the raw queue.
  ASSERT_TRUE(WaitFor([] { return QueuedTotal() == static_cast<std::size_t>(kOld); }));
  const std::int64_t serial = network->Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(PumpUntil([&] { return entrance->messages.size() == 2u + kOld; }));
  const auto& m = entrance->messages;
  EXPECT_EQ(m[0].messageID, 257);
  EXPECT_EQ(StatusSerial(m[0]), serial - 1);
  for (int i = 0; i < kOld; ++i) {
    ASSERT_NE(m[1 + static_cast<std::size_t>(i)].messageID, 257) << "the new 257 came before old message " << i;
    ASSERT_EQ(IndexOf(*m[1 + static_cast<std::size_t>(i)].messageBody), i);
  }
  EXPECT_EQ(m.back().messageID, 257);
  EXPECT_EQ(StatusSerial(m.back()), serial);
}

TEST_F(CNetworkLoadTest, TheFrameLimitAgreesWithWhatTheReassemblyBufferCanHold) {
  struct Row {
    const char* value;
    bool accepted;
  };
  for (const Row row : {Row{"10", true}, Row{"1073741824", true}, Row{"1073741825", false},
                        Row{"2147483647", false}, Row{"9", false}}) {
    SCOPED_TRACE(row.value);
    const ScopedSetting frame("net-max-frame", row.value);
    if (row.accepted) {
      EXPECT_EQ(NetFrame::MaxFrameFromSettings(), std::stoul(row.value));
    } else {
      EXPECT_THROW(static_cast<void>(NetFrame::MaxFrameFromSettings()), SettingsError);
    }
  }
  // The largest accepted frame, less one byte, plus one more full read, still fits the buffer.
  static_assert(NetFrame::MAX_FRAME_LIMIT - 1 + static_cast<std::int64_t>(CNetwork::BUFFER_SIZE) <=
                std::numeric_limits<int>::max());
  // Growing never asks for more than the buffer can count: doubling is capped.
  CCircularBuffer<std::uint8_t> cache(4, true);
  EXPECT_EQ(CCircularBuffer<std::uint8_t>::GrownCapacity(3, 2), 10);
  EXPECT_EQ(CCircularBuffer<std::uint8_t>::GrownCapacity(0, std::numeric_limits<int>::max() / 2 + 5),
            std::numeric_limits<int>::max());
}

}  // namespace
}  // namespace nettest
