// The connection's edges against real sockets on 127.0.0.1: literal addresses that need no lookup,
// a lookup that never answers (an injected resolver held by the test), a black hole (a listener
// whose accept queue is full) and the connect timeout, exactly one 257 or 258 per Connect
// whatever closes it, refused sends, and status messages that name their connection.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "tests/support/NetTestSupport.h"

namespace nettest {
namespace {

using Ids = std::vector<std::int32_t>;
using ConnectionEdges = NetFixture;

// The 257s and 258s handed to the hook, per serial.
std::map<std::int64_t, Ids> OutcomesBySerial(const std::vector<NetMessage>& messages) {
  std::map<std::int64_t, Ids> out;
  for (const NetMessage& m : messages) {
    if (m.messageID != NetMessageId::Connected && m.messageID != NetMessageId::ConnectFailed) continue;
    out[StatusSerial(m).value_or(-1)].push_back(m.messageID);
  }
  return out;
}

// A listening socket on ::1; its backlog completes the handshake, so a connect to it succeeds.
class Ipv6Listener {
 public:
  Ipv6Listener() {
    fd_ = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0) {
      return;
    }
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin6_port);
  }
  ~Ipv6Listener() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Port() const { return port_; }  // 0 when this machine has no IPv6 loopback

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(ConnectionEdges, LiteralAddressesConnectWithoutAnyLookup) {
  HeldLookup held;  // a lookup would hang: a literal must never reach it
  GameTestServer server;
  Ipv6Listener v6;
  struct Row {
    std::string host;
    int port;
  };
  std::vector<Row> rows = {{"127.0.0.1", server.Port()}};
  if (v6.Port() != 0) {
    rows.push_back({"::1", v6.Port()});
    rows.push_back({"[::1]", v6.Port()});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.host);
    entrance->messages.clear();
    const std::int64_t serial = network->Connect(row.host, row.port);
    ASSERT_TRUE(PumpUntilMessages(1));
    EXPECT_EQ(entrance->Ids(), (Ids{257}));
    EXPECT_EQ(StatusSerial(entrance->messages[0]), serial);
  }
  EXPECT_EQ(held.Started(), 0u);
  if (v6.Port() == 0) GTEST_SKIP() << "no IPv6 loopback here: only the IPv4 literal was tried";
}

TEST_F(ConnectionEdges, AHostHoldingANulByteIsRefusedNotCutShort) {
  // Read up to its NUL the host would be 127.0.0.1, where a server listens.
  HeldLookup held;
  GameTestServer server;
  log->lines.clear();
  const std::int64_t serial = network->Connect(std::string("127.0.0.1\0.example", 17), server.Port());
  ASSERT_TRUE(PumpUntilMessages(1));
  EXPECT_EQ(entrance->Ids(), (Ids{258}));
  EXPECT_EQ(StatusSerial(entrance->messages[0]), serial);
  EXPECT_TRUE(log->Has("CNetwork======Connect：the host holds a NUL byte"));
  EXPECT_EQ(held.Started(), 0u);
}

TEST_F(ConnectionEdges, AHungLookupHoldsUpNeitherALaterConnectNorTheClose) {
  GameTestServer server;
  HeldLookup held({asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)});
  const std::int64_t first = network->Connect("game.example", server.Port());
  ASSERT_TRUE(held.WaitForStarted(1));
  EXPECT_EQ(held.Hosts(), (std::vector<std::string>{"game.example"}));
  // The lookup still hangs; a literal connect goes ahead and the newer Connect ends the first.
  const std::int64_t second = network->Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(PumpUntilMessages(2));
  EXPECT_EQ(entrance->Ids(), (Ids{258, 257}));
  EXPECT_EQ(StatusSerial(entrance->messages[0]), first);
  EXPECT_EQ(StatusSerial(entrance->messages[1]), second);
  // The stale answer connects nothing: the server keeps its one connection.
  held.Release();
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  ASSERT_NE(server.Peer(1), nullptr);
  EXPECT_EQ(server.PeerCount(), 2u);
  const auto outcomes = OutcomesBySerial(entrance->messages);
  EXPECT_EQ(outcomes.size(), 3u);
  for (const auto& [serial, ids] : outcomes) EXPECT_EQ(ids.size(), 1u) << "serial " << serial;
}

TEST_F(ConnectionEdges, ALookupThatAnswersLateConnectsToWhatItFound) {
  GameTestServer server;
  HeldLookup held({asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)});
  const std::int64_t serial = network->Connect("game.example", server.Port());
  ASSERT_TRUE(held.WaitForStarted(1));
  Tick();
  EXPECT_TRUE(entrance->messages.empty());
  held.Release();
  ASSERT_TRUE(PumpUntilMessages(1));
  EXPECT_EQ(entrance->Ids(), (Ids{257}));
  EXPECT_EQ(StatusSerial(entrance->messages[0]), serial);
  EXPECT_NE(server.Peer(0), nullptr);
}

TEST_F(ConnectionEdges, TheExitIsNotHeldUpByALookupThatNeverAnswers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child connects to a name whose lookup never returns and then ends the process: its static
  // destructors (the I/O pool's among them) must not wait for the lookup.
  EXPECT_EXIT(
      {
        HeldLookup* held = new HeldLookup();  // never released
        network->Connect("game.example", 4000);
        if (!held->WaitForStarted(1)) std::_Exit(2);
        network->CloseNetwork();
        test.engine.reset();
        BackgroundTask::ShutdownAll();
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "");
}

TEST_F(ConnectionEdges, AConnectIntoABlackHoleEndsWith258AtTheConnectTimeout) {
  const ScopedSetting timeout("net-connect-timeout", "0.05");
  StuckListener stuck;
  log->lines.clear();
  const std::int64_t serial = network->Connect("127.0.0.1", stuck.Port());
  EXPECT_EQ(network->TcpClientNow()->ConnectTimeout(), 50);
  ASSERT_TRUE(PumpUntilMessages(1));
  EXPECT_EQ(entrance->Ids(), (Ids{258}));
  EXPECT_EQ(StatusSerial(entrance->messages[0]), serial);
  ASSERT_TRUE(PumpUntil([&] { return log->HasPrefix("CNetwork====OnConnect:"); }));
  bool named = false;
  for (const auto& line : log->lines) {
    named = named || (line.rfind("CNetwork====OnConnect:", 0) == 0 &&
                      line.find("after 50 ms (--net-connect-timeout)") != std::string::npos);
  }
  EXPECT_TRUE(named);
  // Failed: the client stays until the next Connect or CloseNetwork, which reports nothing more.
  EXPECT_NE(network->TcpClientNow(), nullptr);
  network->CloseNetwork();
  Tick();
  EXPECT_EQ(entrance->Ids(), (Ids{258}));
  EXPECT_EQ(DecodeQueueSize(), 0u);
}

TEST_F(ConnectionEdges, TheConnectTimeoutCountsTheLookupToo) {
  const ScopedSetting timeout("net-connect-timeout", "0.05");
  HeldLookup held;
  const std::int64_t serial = network->Connect("game.example", 4000);
  ASSERT_TRUE(PumpUntilMessages(1));
  EXPECT_EQ(entrance->Ids(), (Ids{258}));
  EXPECT_EQ(StatusSerial(entrance->messages[0]), serial);
  EXPECT_EQ(held.Started(), 1u);
}

TEST_F(ConnectionEdges, ABadConnectTimeoutIsLoggedAndTheDefaultKept) {
  const ScopedSetting timeout("net-connect-timeout", "a while");
  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  EXPECT_TRUE(log->HasPrefix("CNetwork Connect=====:setting 'net-connect-timeout'"));
  EXPECT_EQ(network->TcpClientNow()->ConnectTimeout(), 10000);
}

// Each way a connection can be closed while its Connect is still under way, and what it gives.
TEST_F(ConnectionEdges, WhateverClosesAConnectThatIsUnderWayItEndsInOne258) {
  GameTestServer server;
  struct Row {
    const char* name;
    std::function<void(ConnectionEdges&)> close;
    Ids expected;  // after the first Connect's serial: its 258, then what the closer brings
  };
  const std::vector<Row> rows = {
      {"CloseNetwork", [](ConnectionEdges& t) { t.network->CloseNetwork(); }, {258}},
      {"a newer Connect", [&](ConnectionEdges& t) { t.network->Connect("127.0.0.1", server.Port()); }, {258, 257}},
      {"the heartbeat's timeout",
       [](ConnectionEdges& t) {
         // The heartbeat's clock runs on from earlier rows: at most five due beats reach the close.
         for (int beat = 0; beat < 5 && t.network->TcpClientNow() != nullptr; ++beat) {
           t.test.Step(CNetwork::HEARTBEATINTERNAL);
         }
         EXPECT_EQ(t.network->TcpClientNow(), nullptr);
         EXPECT_TRUE(t.log->Has("心跳包超时============关闭网络"));
       },
       {258}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StuckListener stuck;
    entrance->messages.clear();
    const std::int64_t serial = network->Connect("127.0.0.1", stuck.Port());
    Tick();  // the first heartbeat goes out refused
    ASSERT_FALSE(network->TcpClientNow()->Connected());
    row.close(*this);
    ASSERT_TRUE(PumpUntilMessages(row.expected.size()));
    EXPECT_EQ(entrance->Ids(), row.expected);
    EXPECT_EQ(StatusSerial(entrance->messages[0]), serial);
    network->CloseNetwork();
  }
}

TEST_F(ConnectionEdges, AComponentDestroyedWhileConnectingLeavesOne258ForItsConnection) {
  StuckListener stuck;
  const std::int64_t serial = network->Connect("127.0.0.1", stuck.Port());
  const auto client = network->TcpClientNow();
  test.engine->DestroyImmediate(&network->sceneObject());
  EXPECT_TRUE(client->IsClosed());
  CNetwork::LockedQueues queues;
  ASSERT_EQ(queues.Decoded().size(), 1u);
  EXPECT_EQ(queues.Decoded().front().messageID, 258);
  EXPECT_EQ(StatusSerial(queues.Decoded().front()), serial);
}

TEST_F(ConnectionEdges, ConnectsClosedAtOnceEachGetExactlyOneOutcome) {
  GameTestServer server;
  // Closing straight after connecting races the connect completion: either the completion queued
  // the 257 first or the close queues the 258, never both and never neither. Once the last close
  // has returned every outcome is queued, so the count needs no waiting.
  constexpr int kConnects = 40;
  std::vector<std::int64_t> serials;
  for (int i = 0; i < kConnects; ++i) {
    serials.push_back(network->Connect("127.0.0.1", server.Port()));
    if (i % 2 == 1) WaitFor([&] { return DecodeQueueSize() > 0 || network->TcpClientNow()->Connected(); });
    network->CloseNetwork();
  }
  {
    CNetwork::ConvertPending();
    CNetwork::LockedQueues queues;
    std::map<std::int64_t, Ids> outcomes = OutcomesBySerial({queues.Decoded().begin(), queues.Decoded().end()});
    ASSERT_EQ(outcomes.size(), static_cast<std::size_t>(kConnects));
    for (const std::int64_t serial : serials) {
      ASSERT_EQ(outcomes[serial].size(), 1u) << "serial " << serial;
    }
  }
  // And nothing more comes later: once the next connection's 257 is dispatched, every old one's
  // outcome is there, once.
  const std::int64_t last = network->Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(PumpUntil([&] { return OutcomesBySerial(entrance->messages).count(last) == 1; }));
  const auto outcomes = OutcomesBySerial(entrance->messages);
  EXPECT_EQ(outcomes.size(), static_cast<std::size_t>(kConnects) + 1);
  for (const auto& [serial, ids] : outcomes) EXPECT_EQ(ids.size(), 1u) << "serial " << serial;
}

TEST_F(ConnectionEdges, ALocalCloseAfterTheOutcomeReportsNothing) {
  GameTestServer server;
  int freePort = 0;
  {
    GameTestServer gone;
    freePort = gone.Port();
  }
  struct Row {
    const char* name;
    int port;
    std::int32_t outcome;
  };
  for (const Row& row : {Row{"connected", server.Port(), 257}, Row{"failed", freePort, 258}}) {
    SCOPED_TRACE(row.name);
    entrance->messages.clear();
    network->Connect("127.0.0.1", row.port);
    ASSERT_TRUE(PumpUntilMessages(1));
    network->CloseNetwork();
    Tick();
    EXPECT_EQ(entrance->Ids(), (Ids{row.outcome}));
    EXPECT_EQ(DecodeQueueSize(), 0u);
  }
}

TEST_F(ConnectionEdges, AStale257IsToldApartByItsSerial) {
  GameTestServer server;
  const std::int64_t old = network->Connect("127.0.0.1", server.Port());
  // The 257 is queued but not dispatched when the script closes and connects again.
  ASSERT_TRUE(WaitFor([] { return DecodeQueueSize() == 1; }));
  network->CloseNetwork();
  const std::int64_t current = network->Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(PumpUntilMessages(2));
  EXPECT_EQ(entrance->Ids(), (Ids{257, 257}));
  EXPECT_EQ(StatusSerial(entrance->messages[0]), old);
  EXPECT_EQ(StatusSerial(entrance->messages[1]), current);
  EXPECT_NE(old, current);
  EXPECT_EQ(network->ConnectionSerial(), current);
}

TEST_F(ConnectionEdges, WithTheSerialSwitchedOffStatusBodiesAreNil) {
  const ScopedSetting off("net-status-serial", "0");
  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  server.Peer(0)->Close();
  ASSERT_TRUE(PumpUntilMessages(2));
  EXPECT_EQ(entrance->Ids(), (Ids{257, 259}));
  EXPECT_FALSE(entrance->messages[0].messageBody.has_value());
  EXPECT_FALSE(entrance->messages[1].messageBody.has_value());
}

TEST_F(ConnectionEdges, A259CarriesTheSerialOfTheConnectionItBelongsTo) {
  GameTestServer server;
  const std::int64_t serial = network->Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(PumpUntilMessages(1));
  server.Peer(0)->Close();
  ASSERT_TRUE(PumpUntilMessages(2));
  EXPECT_EQ(entrance->Ids(), (Ids{257, 259}));
  EXPECT_EQ(StatusSerial(entrance->messages[1]), serial);
}

TEST_F(ConnectionEdges, SendToServerSaysWhetherTheFrameWasTaken) {
  const ScopedSetting queue("net-max-send-queue", "1000");
  EXPECT_FALSE(network->SendToServer(2121, nullptr));  // no connection at all
  GameTestServer server;
  StuckListener stuck;
  network->Connect("127.0.0.1", stuck.Port());
  EXPECT_FALSE(network->SendToServer(2121, nullptr));  // still connecting
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  auto peer = server.Peer(0);
  UserheartV2::ReqHeart small;
  small.SetClientTime(5);
  EXPECT_TRUE(network->SendToServer(2122, &small));
  // A frame that cannot fit the send queue is refused whole and the caller is told.
  struct Big final : IMessage {
    void WriteTo(ProtoOutputStream& output) const override { output.WriteRawBytes(std::vector<std::uint8_t>(2000, 1)); }
    int CalculateSize() const override { return 2000; }
    void MergeFrom(ProtoInputStream&) override {}
  } big;
  EXPECT_FALSE(network->SendToServer(2123, &big));
  EXPECT_TRUE(network->SendToServer(2124, nullptr));
  ASSERT_TRUE(WaitFor([&] {
    const auto frames = peer->Frames();
    return !frames.empty() && frames.back().id == 2124;
  }));
  Ids ids;
  for (const auto& frame : peer->Frames()) {
    if (frame.id != NetMessageId::ReqHeart) ids.push_back(frame.id);
  }
  EXPECT_EQ(ids, (Ids{2122, 2124}));
  network->CloseNetwork();
  EXPECT_FALSE(network->SendToServer(2125, nullptr));
}

}  // namespace
}  // namespace nettest
