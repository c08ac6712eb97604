#include "script/adapters/MessageStreamArgs.h"

namespace message_streams {
void Lend(lua_State* L, ProtoOutputStream& output) { LuaArg<ProtoOutputStream>::Push(L, output); }
void Lend(lua_State* L, ProtoInputStream& input) { LuaArg<ProtoInputStream>::Push(L, input); }
}  // namespace message_streams
