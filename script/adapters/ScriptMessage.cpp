/*
 * Lets host code write, size and merge a message implemented as a Lua table. ScriptMessage keeps
 * the table through a registry reference; for each call PushMethod looks up the function and
 * pushes it with the object, and ProtectedCall runs it. Streams passed along are borrowed: a token
 * marks them alive for that call, and Get refuses them afterwards. The argument conversion picks
 * between a heartbeat message held by Lua and a wrapped table.
 */
#include "script/adapters/ScriptMessage.h"

#include <lauxlib.h>

#include <stdexcept>
#include <string>

#include "platform/core/Errors.h"
#include "platform/script/Borrowed.h"
#include "platform/script/LuaStack.h"
#include "platform/script/ScriptDomain.h"

// An owned stream wins and needs no liveness test. A lent pointer is returned only while its token
// exists and is true.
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

// References a copy of the stack slot, since luaL_ref pops its value; the caller's stack stays as
// it was.
ScriptMessage::ScriptMessage(lua_State* L, int index) {
  lua_pushvalue(L, index);
  object_ = std::make_unique<LuaScriptValue>(ScriptDomain::From(L).weak_from_this(), luaL_ref(L, LUA_REGISTRYINDEX));
}

ScriptMessage::~ScriptMessage() = default;

// Leaves the function below the object, ready for arguments. parameterCount only feeds the error
// text: a class Game.Msg on host base IMessage that lacks WriteTo gives "can't find the method:
// Game.Msg.WriteTo:IMessage, paramCount=1".
lua_State* ScriptMessage::PushMethod(const char* name, int parameterCount) const {
  std::shared_ptr<ScriptDomain> domain = object_->Domain();
  if (!domain) throw NullReferenceError("the script domain of this message no longer exists");
  lua_State* L = domain->State();
  luaL_checkstack(L, 4, "script message");
  object_->Push(L);
  lua_getfield(L, -1, name);
  if (lua_type(L, -1) != LUA_TFUNCTION) {
    // The class's full name and its host base, as a class made by `class` records them.
    std::string type = "table", hostBase;
    if (lua_getmetatable(L, -2)) {
      if (lua_getfield(L, -1, "__name") == LUA_TSTRING) type = lua_tostring(L, -1);
      lua_pop(L, 1);
      if (lua_getfield(L, -1, "__hostBase") == LUA_TTABLE) {
        if (lua_getfield(L, -1, "__name") == LUA_TSTRING) hostBase = lua_tostring(L, -1);
        lua_pop(L, 1);
      }
      lua_pop(L, 2);
    }
    // Drops the non-function value and the object, so the throw leaves the stack balanced.
    lua_pop(L, 2);
    throw std::runtime_error("can't find the method: " + type + "." + name + ":" + hostBase +
                             ", paramCount=" + std::to_string(parameterCount));
  }
  lua_insert(L, -2);  // method, object
  return L;
}

void ScriptMessage::WriteTo(ProtoOutputStream& output) const {
  lua_State* L = PushMethod("WriteTo", 1);
  // Opened before the push, which takes this scope's token, and closed on return or throw alike.
  BorrowScope lent;
  LuaArg<ScriptOutputStream>::Push(L, ScriptOutputStream{nullptr, &output, BorrowScope::Token()});
  ScriptDomain::From(L).ProtectedCall(2, 0);
}

int ScriptMessage::CalculateSize() const {
  lua_State* L = PushMethod("CalculateSize", 0);
  ScriptDomain::From(L).ProtectedCall(1, 1);
  int isInteger = 0;
  // A float of integral value passes, so 12.0 gives 12, while 12.5, -1 and 3000000000 are refused
  // below.
  const lua_Integer size = lua_tointegerx(L, -1, &isInteger);
  lua_pop(L, 1);
  if (!isInteger || size < 0 || size > INT32_MAX) {
    throw std::runtime_error("CalculateSize of a script message must return a size (a non-negative integer)");
  }
  return static_cast<int>(size);
}

void ScriptMessage::MergeFrom(ProtoInputStream& input) {
  lua_State* L = PushMethod("MergeFrom", 1);
  BorrowScope lent;
  LuaArg<ScriptInputStream>::Push(L, ScriptInputStream{nullptr, &input, BorrowScope::Token()});
  ScriptDomain::From(L).ProtectedCall(2, 0);
}

bool LuaArg<ScriptMessageArg>::Check(lua_State* L, int i) {
  return lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TTABLE ||
         script_host::ToValueBox<UserheartV2::ReqHeart>(L, i) != nullptr ||
         script_host::ToValueBox<UserheartV2::ResHeart>(L, i) != nullptr;
}

ScriptMessageArg LuaArg<ScriptMessageArg>::Get(lua_State* L, int i) {
  if (lua_isnoneornil(L, i)) return {};
  if (auto* req = script_host::ToValueBox<UserheartV2::ReqHeart>(L, i)) return {req, nullptr};
  if (auto* res = script_host::ToValueBox<UserheartV2::ResHeart>(L, i)) return {res, nullptr};
  if (lua_type(L, i) == LUA_TTABLE) {
    // The raw pointer refers into the shared wrapper, so both are returned together to keep it
    // alive.
    auto script = std::make_shared<ScriptMessage>(L, i);
    return {script.get(), script};
  }
  luaL_argerror(L, i, (std::string("a message expected, got ") + luaL_typename(L, i)).c_str());
  return {};
}
