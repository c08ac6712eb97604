// The game connection for script code: CNetwork.Instance, Connect, SendToServer, CloseNetwork.
#include <string>

#include "net/CNetwork.h"
#include "platform/script/Bind.h"
#include "script/adapters/ScriptMessageArg.h"
#include "script/bindings/Bindings.h"

namespace {
// Gives script code the game connection: it fetches the component through Instance, calls Connect,
// sends messages by id and reads the connection's state. The getters below are thin wrappers that
// let script code look at that state without setting it. Connect returns before the outcome is
// known, so scripts match the serial it returned with the one in the status message.
CNetwork* Instance() { return CNetwork::Instance(); }
// False when the frame was refused and nothing of it was sent; scripts that ignore it lose nothing.
bool SendToServer(CNetwork& n, std::int32_t id, const ScriptMessageArg& message) {
  // A nil message leaves this pointer null, which is the same call SendEmpty makes. For a script
  // class the argument also holds the adaptor, so the pointer stays good until the send returns.
  return n.SendToServer(id, message.message);
}
// Registered under the same script name as the wrapper above, so SendToServer(5) and
// SendToServer(5, nil) do the same.
bool SendEmpty(CNetwork& n, std::int32_t id) { return n.SendToServer(id, nullptr); }
// The out parameter becomes the result: the host the connection would use.
std::string CheckNetworkVersion(const std::string& host) {
  // Script code has no out parameters, so the host is collected here and returned; the call's own
  // result is dropped on purpose.
  std::string newHost;
  (void)CNetwork::CheckNetworkVersion(host, newHost);
  return newHost;
}
std::string Host(const CNetwork& n) { return n.Host(); }
std::int32_t Port(const CNetwork& n) { return n.Port(); }
float LastBeatTime(const CNetwork& n) { return n.LastBeatTime(); }
std::int32_t CheckTheTime(const CNetwork& n) { return n.CheckTheTime(); }
std::int64_t Serial(const CNetwork& n) { return n.ConnectionSerial(); }
// The client is tested before it is asked, so a connection without a client reads as false and is
// not dereferenced.
bool Connected(const CNetwork& n) { return n.TcpClientNow() && n.TcpClientNow()->Connected(); }
// This constant and the two below are wrapped in functions because StaticProperty takes a getter.
std::int32_t BufferSize() { return CNetwork::BUFFER_SIZE; }
float HeartbeatInterval() { return CNetwork::HEARTBEATINTERNAL; }
std::int32_t MaxPerFrame() { return CNetwork::MAXDEALPACKPERFRAME; }
}  // namespace

void BindCNetwork() {
  // Properties are registered with a getter alone, so the host, port and heartbeat values change
  // only through the connection's own work.
  ScriptBinding<CNetwork>()
      .Summary("the connection to the game server (CNetwork.Instance); status messages 257-260 arrive as messages")
      .StaticProperty<&Instance>("Instance")
      .Doc("the connection component made last; nil once it is destroyed")
      .StaticProperty<&BufferSize>("BUFFER_SIZE")
      .Doc("bytes of the reassembly buffer")
      .StaticProperty<&HeartbeatInterval>("HEARTBEATINTERNAL")
      .Doc("seconds between heartbeats")
      .StaticProperty<&MaxPerFrame>("MAXDEALPACKPERFRAME")
      .Doc("messages dispatched to script code per frame at most")
      .Static<&CheckNetworkVersion>("CheckNetworkVersion")
      .Doc("the host a connection to `host` uses (it is given back unchanged)", {"host"})
      .Method<&CNetwork::Connect>("Connect")
      .Doc("(re)connects to host:port and returns the new connection's serial at once; the outcome arrives as status message 257 or 258 carrying it", {"host", "port"})
      .Method<&SendToServer>("SendToServer")
      .Doc("frames and writes `message` with the id `messageID`; false when the frame is refused", {"messageID", "message"})
      .Method<&SendEmpty>("SendToServer")
      .Doc("frames and writes an empty message with the id `messageID`; false when the frame is refused", {"messageID"})
      .Method<&CNetwork::CloseNetwork>("CloseNetwork")
      .Doc("closes the connection; no status message follows")
      .Property<&Host>("mHost")
      .Doc("the host last connected to")
      .Property<&Port>("mPort")
      .Doc("the port last connected to")
      .Property<&LastBeatTime>("mLastBeatTime")
      .Doc("real time in seconds when the last heartbeat was sent")
      .Property<&CheckTheTime>("mCheckTheTime")
      .Doc("heartbeats sent since the last reply; at 3 the connection is closed")
      .Property<&Connected>("connected")
      .Doc("whether the connection is up")
      .Property<&Serial>("serial")
      .Doc("the serial of the last Connect, which its status messages carry as their body (0 before any)");
}
