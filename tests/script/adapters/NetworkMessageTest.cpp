// A script message sent by CNetwork.SendToServer and merged from a received body, against a real
// game server on 127.0.0.1 (the network suites' server, from the shared test support).
#include "tests/support/NetTestSupport.h"

#include "script/adapters/Adapt_IMessage.h"
#include "tests/support/AdapterTestSupport.h"

namespace nettest {
namespace {

using ScriptMessages = NetFixture;

TEST_F(ScriptMessages, AScriptMessageTravelsBothWaysThroughTheConnection) {
  auto domain = RegisteredDomain(R"(
    local Chat = class("Game.Proto.Chat", nil, IMessage)
    function Chat:ctor(text) self.text = text or "" end
    function Chat:WriteTo(out) if self.text ~= "" then out:WriteTag(1, 2); out:WriteString(self.text) end end
    function Chat:CalculateSize() return self.text == "" and 0 or ProtoSize.Tag(1) + ProtoSize.String(self.text) end
    function Chat:MergeFrom(input)
      while true do
        local tag = input:ReadTag()
        if tag == 0 then break elseif tag == 10 then self.text = input:ReadString() else input:SkipLastField() end
      end
    end
    outgoing, incoming = Chat.new("hi"), Chat.new()
  )");
  lua_State* L = domain->State();
  lua_getglobal(L, "outgoing");
  std::shared_ptr<IMessage> outgoing = Adapt_IMessage::FromScript(L, -1);
  lua_getglobal(L, "incoming");
  std::shared_ptr<IMessage> incoming = Adapt_IMessage::FromScript(L, -1);
  lua_pop(L, 2);
  ASSERT_TRUE(outgoing && incoming);

  GameTestServer server;
  ASSERT_TRUE(ConnectAndWait(server.Port()));
  auto peer = server.Peer(0);
  network->SendToServer(7001, outgoing.get());
  // The connection's heartbeat may reach the server before or after the message.
  ASSERT_TRUE(WaitFor([&] { return !OnlyFrames(peer->Frames(), 7001).empty(); }));
  const auto frames = peer->Frames();
  const auto sent = OnlyFrames(frames, 7001);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, (std::vector<std::uint8_t>{0x0A, 0x02, 'h', 'i'}));
  EXPECT_EQ(OnlyFrames(frames, NetMessageId::ReqHeart).size() + 1, frames.size()) << "only heartbeats besides";

  ASSERT_TRUE(peer->Send(Frame(7002, {0x0A, 0x03, 'y', 'o', 'u'})));
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& m : entrance->messages) {
      if (m.messageID == 7002) return true;
    }
    return false;
  }));
  for (const auto& m : entrance->messages) {
    if (m.messageID == 7002 && m.messageBody) incoming->MergeFrom(*m.messageBody);
  }
  EXPECT_EQ(Eval(*domain, "result = incoming.text"), "you");
}

TEST_F(ScriptMessages, ScriptsSeeRefusedSendsAndTheSerialOfTheirConnection) {
  auto domain = RegisteredDomain("");
  GameTestServer server;
  EXPECT_EQ(Eval(*domain, "result = tostring(CNetwork.Instance:SendToServer(7003))"), "false");
  const std::string serial =
      Eval(*domain, "local s = CNetwork.Instance:Connect('127.0.0.1', " + std::to_string(server.Port()) +
                        ") result = tostring(s == CNetwork.Instance.serial and s)");
  EXPECT_EQ(serial, std::to_string(network->ConnectionSerial()));
  ASSERT_TRUE(PumpUntilMessages(1));
  ASSERT_EQ(entrance->messages[0].messageID, 257);
  domain->Push(Value::Box(entrance->messages[0]));
  lua_setglobal(domain->State(), "status");
  EXPECT_EQ(Eval(*domain, "result = tostring(tonumber(status.messageBody) == CNetwork.Instance.serial)"), "true");
  EXPECT_EQ(Eval(*domain, "result = tostring(CNetwork.Instance:SendToServer(7004))"), "true");
  ASSERT_TRUE(WaitFor([&] {
    const auto frames = server.Peer(0)->Frames();
    return !frames.empty() && frames.back().id == 7004;
  }));
}

}  // namespace
}  // namespace nettest
