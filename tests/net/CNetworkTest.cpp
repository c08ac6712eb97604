// CNetwork against a real Asio game server on 127.0.0.1: connecting, frames in every split the
// stream can take, bad lengths, status messages, the dispatch budget, sends, reconnects while a
// read is outstanding, and shutting down with a connection open.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/Settings.h"
#include "tests/support/ShellSettings.h"
#include "tests/support/NetTestSupport.h"

namespace nettest {
namespace {

using Ids = std::vector<std::int32_t>;

// Messages of a kind among those handed to the hook.
std::vector<NetMessage> Only(const std::vector<NetMessage>& all, std::int32_t id) {
  std::vector<NetMessage> out;
  for (const auto& m : all) {
    if (m.messageID == id) out.push_back(m);
  }
  return out;
}

using CNetworkTest = NetFixture;

TEST_F(CNetworkTest, ConnectQueues257OnceTheServerAccepts_AndStartsTheTaskOnce) {
  GameTestServer server;
  log->lines.clear();
  const std::int64_t serial = network->Connect("127.0.0.1", server.Port());
  EXPECT_EQ(network->ConnectionSerial(), serial);
  ASSERT_GE(log->lines.size(), 2u);
  EXPECT_EQ(log->lines[0], "127.0.0.1  " + std::to_string(server.Port()));
  EXPECT_EQ(log->lines[1], "close Network");
  ASSERT_NE(network->NetTask(), nullptr);
  const auto task = network->NetTask();
  ASSERT_TRUE(PumpUntilMessages(1));
  EXPECT_EQ(entrance->Ids(), (Ids{257}));
  EXPECT_EQ(StatusSerial(entrance->messages[0]), serial);  // the body: the serial in decimal
  // The 257 does not wait for the task's thread, which may still be starting.
  EXPECT_TRUE(WaitFor([&] { return task->Status() == TaskStatus::Running; }));
  EXPECT_EQ(network->Host(), "127.0.0.1");
  EXPECT_EQ(network->Port(), server.Port());
  EXPECT_EQ(CNetwork::Instance(), network);
  ASSERT_TRUE(network->TcpClientNow()->NoDelay());
  EXPECT_EQ(network->TcpClientNow()->SendTimeout(), 1000);
  EXPECT_EQ(network->TcpClientNow()->ReceiveTimeout(), 1000);

  // A second Connect while connected: the first client is closed, the task kept, 257 again.
  auto first = server.Peer(0);
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  EXPECT_EQ(entrance->Ids(), (Ids{257, 257}));
  EXPECT_EQ(StatusSerial(entrance->messages[1]), serial + 1);
  EXPECT_EQ(network->ConnectionSerial(), serial + 1);
  EXPECT_EQ(network->NetTask(), task);
  EXPECT_TRUE(WaitFor([&] { return first->ClientClosed(); }));
  EXPECT_NE(server.Peer(1), nullptr);  // the second connection reached the server
  EXPECT_EQ(log->Count("close Network"), 2u);
}

// Frames in the splits a stream can take; each row is what the server sends, in separate writes.
struct SplitCase {
  const char* name;
  std::vector<std::vector<std::uint8_t>> writes;
  bool byteByByte;
  std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> expected;
};

TEST_F(CNetworkTest, FramesInAnySplitArriveWholeAndInOrder) {
  const auto a = Frame(5001, Bytes("alpha"));
  const auto b = Frame(5002, Bytes(""));
  const auto c = Frame(-7, Bytes("gamma"));
  std::vector<std::uint8_t> big(100000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31 + 7);
  const auto large = Frame(6000, big);
  const std::vector<SplitCase> cases = {
      {"three frames in one write", {Concat({a, b, c})}, false,
       {{5001, Bytes("alpha")}, {5002, {}}, {-7, Bytes("gamma")}}},
      {"one byte per write", {a}, true, {{5001, Bytes("alpha")}}},
      {"a write ending inside the length field", {{a[0], a[1]}, {a.begin() + 2, a.end()}}, false,
       {{5001, Bytes("alpha")}}},
      {"a frame larger than the receive buffer",
       {{large.begin(), large.begin() + 20000}, {large.begin() + 20000, large.end()}}, false, {{6000, big}}},
      {"length exactly 10: an empty body, not none", {b}, false, {{5002, {}}}},
      {"a frame and a half, then the rest",
       {Concat({a, {c.begin(), c.begin() + 7}}), {c.begin() + 7, c.end()}}, false,
       {{5001, Bytes("alpha")}, {-7, Bytes("gamma")}}},
  };
  for (const SplitCase& row : cases) {
    SCOPED_TRACE(row.name);
    GameTestServer server;
    entrance->messages.clear();
    ASSERT_TRUE(ConnectAndWait(server.Port()));
    auto peer = server.Peer(0);
    ASSERT_NE(peer, nullptr);
    for (const auto& w : row.writes) ASSERT_TRUE(row.byteByByte ? peer->SendByteByByte(w) : peer->Send(w));
    ASSERT_TRUE(PumpUntilMessages(1 + row.expected.size()));
    ASSERT_EQ(entrance->messages.size(), 1 + row.expected.size());
    for (std::size_t i = 0; i < row.expected.size(); ++i) {
      const NetMessage& m = entrance->messages[1 + i];
      EXPECT_EQ(m.messageID, row.expected[i].first);
      ASSERT_TRUE(m.messageBody.has_value());
      EXPECT_EQ(*m.messageBody, row.expected[i].second);
    }
    network->CloseNetwork();
  }
}

TEST_F(CNetworkTest, ZeroLengthDropsWhatIsBufferedButKeepsTheConnection) {
  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  auto peer = server.Peer(0);
  ASSERT_TRUE(peer->Send(Frame(1, Bytes("before"))));
  ASSERT_TRUE(PumpUntilMessages(2));
  // A zero length and a complete frame behind it, in one write: both go.
  ASSERT_TRUE(peer->Send(Concat({{0, 0, 0, 0}, Frame(2, Bytes("dropped"))})));
  ASSERT_TRUE(PumpUntil([&] { return log->Has("msgLength==0"); }));
  ASSERT_TRUE(peer->Send(Frame(3, Bytes("after"))));
  ASSERT_TRUE(PumpUntilMessages(3));
  EXPECT_EQ(entrance->Ids(), (Ids{257, 1, 3}));
  EXPECT_FALSE(peer->ClientClosed());
}

TEST_F(CNetworkTest, LengthsOneToNineEndReadingWith259) {
  GameTestServer server;
  for (std::uint32_t length = 1; length <= 9; ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    entrance->messages.clear();
    log->lines.clear();
    ASSERT_TRUE(ConnectAndWait(server.Port()));
    auto peer = server.Peer(length - 1);
    std::vector<std::uint8_t> shortFrame = {0, 0, 0, static_cast<std::uint8_t>(length)};
    shortFrame.resize(std::max<std::size_t>(length, 4), 0xEE);
    ASSERT_TRUE(peer->Send(shortFrame));
    ASSERT_TRUE(PumpUntilMessages(2));
    EXPECT_EQ(entrance->Ids(), (Ids{257, 259}));
    // Lines of the pool threads reach the log hook with a later frame.
    EXPECT_TRUE(PumpUntil([&] { return log->HasPrefix("CNetwork-----OnDisconnected========frame length"); }));
    EXPECT_TRUE(log->HasPrefix("message length error:frame length " + std::to_string(length)));
    // Reading has stopped: a good frame sent now is never taken, and the client stays open.
    ASSERT_TRUE(peer->Send(Frame(42, Bytes("late"))));
    for (int i = 0; i < 30; ++i) {
      Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(entrance->Ids(), (Ids{257, 259}));
    EXPECT_NE(network->TcpClientNow(), nullptr);
    EXPECT_FALSE(peer->ClientClosed());
  }
}

TEST_F(CNetworkTest, IdZeroBecomes260WithItsReason) {
  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  ASSERT_TRUE(server.Peer(0)->Send(Concat({Frame(0, Bytes("x")), Frame(9, Bytes("next"))})));
  ASSERT_TRUE(PumpUntilMessages(3));
  EXPECT_EQ(entrance->Ids(), (Ids{257, 260, 9}));
  EXPECT_EQ(*entrance->messages[1].messageBody, Bytes("messagid ==0"));
}

TEST_F(CNetworkTest, LengthAboveTheCapEndsReadingAtOnce) {
  struct Row {
    const char* cap;  // nullptr: the default
    std::uint32_t length;
  };
  for (const Row row : {Row{nullptr, 16u * 1024 * 1024 + 1}, Row{"1000", 1001}}) {
    SCOPED_TRACE(row.cap ? row.cap : "default");
    if (row.cap) test_support::ShellSettings().Set("net-max-frame", row.cap);
    GameTestServer server;
    entrance->messages.clear();
    ASSERT_TRUE(ConnectAndWait(server.Port()));
    // Only the header: the client must not wait for the body to find the length wrong.
    ASSERT_TRUE(server.Peer(0)->Send(Frame(77, {}, row.length)));
    ASSERT_TRUE(PumpUntilMessages(2));
    EXPECT_EQ(entrance->Ids(), (Ids{257, 259}));
    EXPECT_TRUE(PumpUntil(
        [&] { return log->HasPrefix("message length error:frame length " + std::to_string(row.length)); }));
    network->CloseNetwork();
  }
  test_support::ShellSettings().Set("net-max-frame", "16777216");
  // A frame exactly at the cap is taken.
  test_support::ShellSettings().Set("net-max-frame", "1000");
  GameTestServer server;
  entrance->messages.clear();
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  ASSERT_TRUE(server.Peer(0)->Send(Frame(78, std::vector<std::uint8_t>(990, 1))));
  ASSERT_TRUE(PumpUntilMessages(2));
  EXPECT_EQ(entrance->Ids(), (Ids{257, 78}));
  test_support::ShellSettings().Set("net-max-frame", "16777216");
}

TEST_F(CNetworkTest, AnErrorBeforeTheConnectIsLoggedAndTheConnectStillAttempted) {
  test_support::ShellSettings().Set("net-max-frame", "lots");
  GameTestServer server;
  log->lines.clear();
  const bool connected = ConnectAndWait(server.Port());
  test_support::ShellSettings().Set("net-max-frame", "16777216");
  ASSERT_TRUE(connected);
  EXPECT_TRUE(log->Has("CNetwork Connect=====:--net-max-frame must be a byte count from 10 to 1073741824, not 'lots'"));
  EXPECT_EQ(network->MaxFrame(), NetFrame::DEFAULT_MAX_FRAME);  // the cap in force before
}

TEST_F(CNetworkTest, FailedConnectsQueue258) {
  // A loopback port with nobody listening: bound and closed again, so it is free.
  int freePort = 0;
  {
    GameTestServer gone;
    freePort = gone.Port();
  }
  struct Row {
    const char* name;
    std::string host;
    int port;
    const char* logPrefix;
  };
  const std::vector<Row> rows = {
      {"no listener", "127.0.0.1", freePort, "CNetwork====OnConnect:"},
      {"a host name that does not resolve", "no-such-host.invalid", 80, "CNetwork====OnConnect:"},
      {"a port that cannot be", "127.0.0.1", 70000, "CNetwork======Connect："},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    entrance->messages.clear();
    log->lines.clear();
    const std::int64_t serial = network->Connect(row.host, row.port);
    ASSERT_TRUE(PumpUntilMessages(1));
    EXPECT_EQ(entrance->Ids(), (Ids{258}));
    EXPECT_EQ(StatusSerial(entrance->messages[0]), serial);
    ASSERT_TRUE(PumpUntil([&] { return log->HasPrefix(row.logPrefix); }));
    EXPECT_TRUE(log->HasPrefix("CNetwork-----OnDisconnected========"));
    // The client stays set until the next Connect or CloseNetwork.
    EXPECT_NE(network->TcpClientNow(), nullptr);
  }
}

TEST_F(CNetworkTest, ServerClosingGivesOne259AndNoMoreReads) {
  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  server.Peer(0)->Close();
  ASSERT_TRUE(PumpUntilMessages(2));
  for (int i = 0; i < 30; ++i) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(entrance->Ids(), (Ids{257, 259}));
  EXPECT_TRUE(log->Has("CNetwork-----OnDisconnected========Size read<1"));
  EXPECT_NE(network->TcpClientNow(), nullptr);  // reading stopped, the client is not closed
}

TEST_F(CNetworkTest, TwoHundredMessagesAFrameTheRestInTheNext) {
  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  std::vector<std::uint8_t> burst;
  for (int i = 0; i < 250; ++i) {
    const auto f = Frame(3000 + i, Bytes(std::to_string(i)));
    burst.insert(burst.end(), f.begin(), f.end());
  }
  ASSERT_TRUE(server.Peer(0)->Send(burst));
  // Without frames, until the network task has moved all of them to the dispatch queue.
  ASSERT_TRUE(WaitFor([] { return DecodeQueueSize() == 250; }));
  Tick();
  EXPECT_EQ(entrance->messages.size(), 201u);
  EXPECT_EQ(DecodeQueueSize(), 50u);
  Tick();
  ASSERT_EQ(entrance->messages.size(), 251u);
  for (int i = 0; i < 250; ++i) {
    EXPECT_EQ(entrance->messages[1 + i].messageID, 3000 + i);
    EXPECT_EQ(*entrance->messages[1 + i].messageBody, Bytes(std::to_string(i)));
  }
}

TEST_F(CNetworkTest, AHeartbeatReplyGoesToProcessServerTimeOnly) {
  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  EXPECT_EQ(network->CheckTheTime(), 1);  // the first heartbeat went out with the first frame
  ASSERT_TRUE(server.Peer(0)->Send(Concat({Frame(1010, {0x08, 0xE8, 0x07, 0x10, 0x25}), Frame(11, {})})));
  ASSERT_TRUE(PumpUntilMessages(2));
  EXPECT_EQ(entrance->Ids(), (Ids{257, 11}));
  ASSERT_EQ(entrance->serverTimes.size(), 1u);
  EXPECT_EQ(entrance->serverTimes[0].NowTime(), 1000);
  EXPECT_EQ(entrance->serverTimes[0].ClientTime(), 37);
  EXPECT_EQ(network->CheckTheTime(), 0);
}

TEST_F(CNetworkTest, AReplyThatDoesNotParseEndsThatFramesDispatch) {
  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  // A truncated varint, then two ordinary messages.
  ASSERT_TRUE(server.Peer(0)->Send(Concat({Frame(21, {}), Frame(1010, {0x08, 0xE8}), Frame(22, {})})));
  ASSERT_TRUE(WaitFor([] { return DecodeQueueSize() == 3; }));
  Tick();
  EXPECT_EQ(entrance->Ids(), (Ids{257, 21}));
  EXPECT_EQ(DecodeQueueSize(), 1u);  // the lock was released; the rest waits
  Tick();
  EXPECT_EQ(entrance->Ids(), (Ids{257, 21, 22}));
  EXPECT_TRUE(entrance->serverTimes.empty());
}

TEST_F(CNetworkTest, SendsWhileConnectingAreRefused_AndACloseEndsTheConnectWithOne258) {
  StuckListener stuck;
  const std::int64_t serial = network->Connect("127.0.0.1", stuck.Port());
  Tick();
  ASSERT_FALSE(network->TcpClientNow()->Connected()) << "the kernel accepted despite the full backlog";
  log->lines.clear();
  UserheartV2::ReqHeart request;
  request.SetClientTime(5);
  EXPECT_FALSE(network->SendToServer(1234, &request));
  EXPECT_EQ(log->lines, (std::vector<std::string>{"断网状态，不能发送数据！"}));
  network->CloseNetwork();
  // The close itself queued the Connect's outcome; the aborted connect's completion adds nothing.
  EXPECT_EQ(DecodeQueueSize(), 1u);
  for (int i = 0; i < 30; ++i) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(entrance->Ids(), (Ids{258}));
  EXPECT_EQ(StatusSerial(entrance->messages[0]), serial);
  EXPECT_TRUE(log->Has("CNetwork-----OnDisconnected========closed while connecting"));
  EXPECT_EQ(DecodeQueueSize(), 0u);
}

TEST_F(CNetworkTest, AServerThatNeverAnswersIsClosedAtTheFourthDueBeat) {
  GameTestServer server;
  network->Connect("127.0.0.1", server.Port());
  // Wait for the connection without running frames, so the first beat goes out connected.
  ASSERT_TRUE(WaitFor([&] { return network->TcpClientNow()->Connected(); }));
  auto peer = server.Peer(0);
  const auto beats = [&] { return OnlyFrames(peer->Frames(), 1009).size(); };
  Tick();  // t = 1: first beat
  const float t = network->LastBeatTime();
  EXPECT_EQ(t, 1.0f);
  ASSERT_TRUE(WaitFor([&] { return beats() == 1; }));
  test.Step(14.5);
  EXPECT_EQ(network->CheckTheTime(), 1);
  test.Step(0.5);  // t + 15
  ASSERT_TRUE(WaitFor([&] { return beats() == 2; }));
  test.Step(15);  // t + 30
  ASSERT_TRUE(WaitFor([&] { return beats() == 3; }));
  EXPECT_EQ(network->CheckTheTime(), 3);
  log->lines.clear();
  test.Step(14.9);
  EXPECT_NE(network->TcpClientNow(), nullptr);
  test.Step(0.1);  // t + 45
  EXPECT_EQ(network->TcpClientNow(), nullptr);
  EXPECT_EQ(network->CheckTheTime(), 0);
  EXPECT_EQ(log->lines, (std::vector<std::string>{"close Network", "心跳包超时============关闭网络"}));
  EXPECT_TRUE(WaitFor([&] { return peer->ClientClosed(); }));
  // Each beat carried the whole seconds of its clock reading, in a 0-sequence frame.
  const auto sent = OnlyFrames(peer->Frames(), 1009);
  ASSERT_EQ(sent.size(), 3u);
  const std::int64_t expected[] = {1, 16, 31};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sent[i].seq, 0);
    EXPECT_EQ(UserheartV2::ReqHeart::Parser().ParseFrom(sent[i].body).ClientTime(), expected[i]);
  }
  // Idle: no more beats, and no status message for the local close.
  test.Step(100);
  EXPECT_EQ(network->TcpClientNow(), nullptr);
  EXPECT_EQ(entrance->Ids(), (Ids{257}));
}

TEST_F(CNetworkTest, AnAnsweringServerKeepsTheCountAtOneAtMost) {
  GameTestServer server;
  network->Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(WaitFor([&] { return network->TcpClientNow()->Connected(); }));
  auto peer = server.Peer(0);
  peer->AnswerHeartbeats(123456);
  std::size_t replies = 0;
  for (int beat = 0; beat < 8; ++beat) {
    test.Step(15);
    EXPECT_LE(network->CheckTheTime(), 1);
    ASSERT_TRUE(PumpUntil([&] { return entrance->serverTimes.size() > replies; }));
    replies = entrance->serverTimes.size();
    EXPECT_EQ(network->CheckTheTime(), 0);
    EXPECT_EQ(entrance->serverTimes.back().NowTime(), 123456);
  }
  EXPECT_NE(network->TcpClientNow(), nullptr);
  EXPECT_EQ(entrance->Ids(), (Ids{257}));
}

TEST_F(CNetworkTest, AReconnectWhileAReadIsOutstandingLeavesTheOldStreamBehind) {
  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  auto old = server.Peer(0);
  const auto frame = Frame(500, Bytes("old stream"));
  // A frame and half of the next in one write: once the first is dispatched, the half waits in
  // the old connection's buffer. Then a reconnect.
  ASSERT_TRUE(old->Send(Concat({Frame(499, {}), {frame.begin(), frame.begin() + 6}})));
  ASSERT_TRUE(PumpUntilMessages(2));
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  auto current = server.Peer(1);
  ASSERT_TRUE(WaitFor([&] { return old->ClientClosed(); }));
  // The old peer's rest cannot reach anyone; the new stream starts clean.
  old->Send({frame.begin() + 6, frame.end()});
  ASSERT_TRUE(current->Send(Frame(501, Bytes("new stream"))));
  ASSERT_TRUE(PumpUntilMessages(4));
  EXPECT_EQ(entrance->Ids(), (Ids{257, 499, 257, 501}));
  EXPECT_EQ(*entrance->messages[3].messageBody, Bytes("new stream"));
}

TEST_F(CNetworkTest, ConnectFromInsideTheDispatchDoesNotDeadlock) {
  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  bool reconnected = false;
  entrance->onMessage = [&](const NetMessage& m) {
    if (m.messageID == 600 && !reconnected) {
      reconnected = true;
      network->Connect("127.0.0.1", server.Port());  // takes mThreadObject again on this thread
      network->SendToServer(601, nullptr);           // refused: still connecting
    }
  };
  ASSERT_TRUE(server.Peer(0)->Send(Frame(600, {})));
  ASSERT_TRUE(PumpUntil([&] { return Only(entrance->messages, 257).size() == 2; }));
  EXPECT_TRUE(reconnected);
}

TEST_F(CNetworkTest, SendToServerWritesOneFrame_AndCloseNetworkTwiceChangesNothingMore) {
  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  auto peer = server.Peer(0);
  UserheartV2::ResHeart message;  // any message object
  message.SetNowTime(1000);
  message.SetClientTime(37);
  network->SendToServer(4321, &message);
  network->SendToServer(4322, nullptr);
  ASSERT_TRUE(WaitFor([&] { return OnlyFrames(peer->Frames(), 4322).size() == 1; }));
  const auto frames = peer->Frames();
  const auto sent = OnlyFrames(frames, 4321);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].length, 15u);
  EXPECT_EQ(sent[0].seq, 0);
  EXPECT_EQ(sent[0].body, (std::vector<std::uint8_t>{0x08, 0xE8, 0x07, 0x10, 0x25}));
  EXPECT_TRUE(OnlyFrames(frames, 4322)[0].body.empty());

  log->lines.clear();
  network->CloseNetwork();
  network->CloseNetwork();
  EXPECT_EQ(log->lines, (std::vector<std::string>{"close Network", "close Network"}));
  EXPECT_EQ(network->TcpClientNow(), nullptr);
  EXPECT_NE(network->NetTask(), nullptr);  // a running task is left alone
  network->SendToServer(1, nullptr);
  EXPECT_EQ(log->lines.back(), "断网状态，不能发送数据！");
  EXPECT_TRUE(WaitFor([&] { return peer->ClientClosed(); }));
}

TEST(CNetworkShutdown, ShuttingDownWithAConnectionOpenNeitherHangsNorCallsBack) {
  GameTestServer server;
  std::shared_ptr<TestPeer> peer;
  auto test = std::make_unique<TestEngine>();
  test->Step(1.0);
  auto* object = SceneObject::Create("Network");
  auto* entrance = object->AddComponent<RecordingEntrance>();
  auto* network = object->AddComponent<CNetwork>();
  test->Step(0);
  network->Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(WaitFor([&] {
    test->Step(0);
    return !entrance->messages.empty();
  }));
  peer = server.Peer(0);
  const auto client = network->TcpClientNow();
  test.reset();  // the engine goes, with the component and its entrance
  EXPECT_TRUE(client->IsClosed());
  EXPECT_TRUE(WaitFor([&] { return peer->ClientClosed(); }));
  // What the server still sends finds nobody.
  peer->Send(Frame(9, Bytes("late")));
  for (int i = 0; i < 30; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  CNetwork::LockedQueues queues;
  for (const auto& m : queues.Decoded()) EXPECT_NE(m.messageID, 9);
}

}  // namespace
}  // namespace nettest
