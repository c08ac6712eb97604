/*
 * Wraps a stream that the host keeps owning in a script value tied to the token of the BorrowScope
 * around the call.
 */
#include "script/adapters/MessageStreamArgs.h"

#include "script/adapters/ScriptMessageArg.h"

namespace message_streams {
void Lend(lua_State* L, ProtoOutputStream& output) {
  LuaArg<ScriptOutputStream>::Push(L, ScriptOutputStream{nullptr, &output, BorrowScope::Token()});
}
void Lend(lua_State* L, ProtoInputStream& input) {
  LuaArg<ScriptInputStream>::Push(L, ScriptInputStream{nullptr, &input, BorrowScope::Token()});
}
}  // namespace message_streams
