/*
 * Resolves script stream values to the streams behind them and turns Lua arguments into IMessage
 * pointers for host code. Check is the looser test: it admits any table, and Get then refuses one
 * for which Adapt_IMessage yields no adaptor.
 */
#include "script/adapters/ScriptMessageArg.h"

#include <lauxlib.h>

#include <string>

#include "platform/core/Errors.h"
#include "platform/script/Borrowed.h"
#include "platform/script/LuaStack.h"
#include "script/adapters/Adapt_IMessage.h"

ProtoOutputStream& ScriptOutputStream::Get() const {
  if (owned) return *owned;
  if (lent == nullptr || !alive || !*alive) {
    throw NullReferenceError("this output stream was lent to a WriteTo call that has returned");
  }
  return *lent;
}

ProtoInputStream& ScriptInputStream::Get() const {
  if (owned) return owned->stream;
  if (lent == nullptr || !alive || !*alive) {
    throw NullReferenceError("this input stream was lent to a MergeFrom call that has returned");
  }
  return *lent;
}

bool LuaArg<ScriptMessageArg>::Check(lua_State* L, int i) {
  return lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TTABLE ||
         script_host::ToValueBox<UserheartV2::ReqHeart>(L, i) != nullptr ||
         script_host::ToValueBox<UserheartV2::ResHeart>(L, i) != nullptr;
}

ScriptMessageArg LuaArg<ScriptMessageArg>::Get(lua_State* L, int i) {
  if (lua_isnoneornil(L, i)) return {};
  // Points at the value Lua holds, so a merge changes what script code sees. The second member
  // stays empty: this argument does not keep the box alive.
  if (auto* req = script_host::ToValueBox<UserheartV2::ReqHeart>(L, i)) return {req, nullptr};
  if (auto* res = script_host::ToValueBox<UserheartV2::ResHeart>(L, i)) return {res, nullptr};
  if (lua_type(L, i) == LUA_TTABLE) {
    // The adaptor is returned as both raw pointer and owner, so the pointer stays valid while the
    // argument does.
    if (std::shared_ptr<IMessage> script = Adapt_IMessage::FromScript(L, i)) return {script.get(), script};
    luaL_argerror(L, i, "a message expected, got a table that is no instance of a class implementing IMessage");
  }
  luaL_argerror(L, i, (std::string("a message expected, got ") + luaL_typename(L, i)).c_str());
  return {};
}
