#pragma once
// How the message adaptor hands host coded streams to a script message's WriteTo and MergeFrom:
// lent for the length of that one call (using one afterwards is a script error).
#include <lua.h>

#include "platform/proto/ProtoInputStream.h"
#include "platform/proto/ProtoOutputStream.h"
#include "platform/script/Borrowed.h"

namespace message_streams {
// Push the lent stream as the script's ProtoOutputStream / ProtoInputStream; call inside a
// BorrowScope that spans the script call.
void Lend(lua_State* L, ProtoOutputStream& output);
void Lend(lua_State* L, ProtoInputStream& input);
}  // namespace message_streams
