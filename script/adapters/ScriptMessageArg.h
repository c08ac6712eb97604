#pragma once
// The message interface for script code: the coded streams as script values, the heartbeat
// messages as copies, and a message argument that takes either of those or an instance of a script
// class implementing IMessage (through its message adaptor, Adapt_IMessage), so that host code
// (SendToServer, nested messages) writes and merges it like its own.
#include <lua.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "net/NetMessage.h"
#include "net/UserheartV2.h"
#include "platform/proto/IMessage.h"
#include "platform/script/LuaArg.h"

// An output stream in script code: one it made (ProtoOutputStream.new()) or one host code lends
// for a WriteTo call; using a lent one after that call returned is a script error.
struct ScriptOutputStream {
  std::shared_ptr<ProtoOutputStream> owned;
  ProtoOutputStream* lent = nullptr;
  std::shared_ptr<const bool> alive;
  ProtoOutputStream& Get() const;
};

// An input stream in script code: over bytes it owns (ProtoInputStream.new(bytes)) or lent by host
// code for a MergeFrom call.
struct ScriptInputStream {
  struct Owned {
    explicit Owned(std::vector<std::uint8_t> b) : bytes(std::move(b)), stream(bytes) {}
    std::vector<std::uint8_t> bytes;  // declared before the stream, which reads it
    ProtoInputStream stream;
  };
  std::shared_ptr<Owned> owned;
  ProtoInputStream* lent = nullptr;
  std::shared_ptr<const bool> alive;
  ProtoInputStream& Get() const;
};

SHELL_SCRIPT_VALUE_TYPE(ScriptOutputStream, "ProtoOutputStream");
SHELL_SCRIPT_VALUE_TYPE(ScriptInputStream, "ProtoInputStream");
SHELL_SCRIPT_VALUE_TYPE(NetMessage, "NetMessage");
SHELL_SCRIPT_VALUE_TYPE(UserheartV2::ReqHeart, "UserheartV2.ReqHeart");
SHELL_SCRIPT_VALUE_TYPE(UserheartV2::ResHeart, "UserheartV2.ResHeart");
SHELL_SCRIPT_ENUM(WireType, "WireType");

// A message argument: nil, a heartbeat message (its Lua copy, changed in place by merges) or an
// instance of a script class implementing IMessage (its adaptor, held while the argument lives).
struct ScriptMessageArg {
  IMessage* message = nullptr;
  std::shared_ptr<IMessage> script;
};

template <>
struct LuaArg<ScriptMessageArg> {
  static bool Check(lua_State* L, int i);
  static ScriptMessageArg Get(lua_State* L, int i);
  static std::string Name() { return "IMessage?"; }
};
