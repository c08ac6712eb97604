// The game connection for script code: CNetwork.Instance, Connect, SendToServer, CloseNetwork.
#include <string>

#include "net/CNetwork.h"
#include "platform/script/Bind.h"
#include "script/adapters/ScriptMessageArg.h"
#include "script/bindings/Bindings.h"

namespace {
CNetwork* Instance() { return CNetwork::Instance(); }
// False when the frame was refused and nothing of it was sent; scripts that ignore it lose nothing.
bool SendToServer(CNetwork& n, std::int32_t id, const ScriptMessageArg& message) {
  return n.SendToServer(id, message.message);
}
bool SendEmpty(CNetwork& n, std::int32_t id) { return n.SendToServer(id, nullptr); }
// The out parameter becomes the result: the host the connection would use.
std::string CheckNetworkVersion(const std::string& host) {
  std::string newHost;
  (void)CNetwork::CheckNetworkVersion(host, newHost);
  return newHost;
}
std::string Host(const CNetwork& n) { return n.Host(); }
std::int32_t Port(const CNetwork& n) { return n.Port(); }
float LastBeatTime(const CNetwork& n) { return n.LastBeatTime(); }
std::int32_t CheckTheTime(const CNetwork& n) { return n.CheckTheTime(); }
std::int64_t Serial(const CNetwork& n) { return n.ConnectionSerial(); }
bool Connected(const CNetwork& n) { return n.TcpClientNow() && n.TcpClientNow()->Connected(); }
std::int32_t BufferSize() { return CNetwork::BUFFER_SIZE; }
float HeartbeatInterval() { return CNetwork::HEARTBEATINTERNAL; }
std::int32_t MaxPerFrame() { return CNetwork::MAXDEALPACKPERFRAME; }
}  // namespace

void BindCNetwork() {
  ScriptBinding<CNetwork>()
      .Summary("the connection to the game server (CNetwork.Instance); status messages 257-260 arrive as messages")
      .StaticProperty<&Instance>("Instance")
      .StaticProperty<&BufferSize>("BUFFER_SIZE")
      .StaticProperty<&HeartbeatInterval>("HEARTBEATINTERNAL")
      .StaticProperty<&MaxPerFrame>("MAXDEALPACKPERFRAME")
      .Static<&CheckNetworkVersion>("CheckNetworkVersion")
      .Method<&CNetwork::Connect>("Connect")
      .Method<&SendToServer>("SendToServer")
      .Method<&SendEmpty>("SendToServer")
      .Method<&CNetwork::CloseNetwork>("CloseNetwork")
      .Property<&Host>("mHost")
      .Property<&Port>("mPort")
      .Property<&LastBeatTime>("mLastBeatTime")
      .Property<&CheckTheTime>("mCheckTheTime")
      .Property<&Connected>("connected")
      .Property<&Serial>("serial");
}
