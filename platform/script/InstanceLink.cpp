#include "platform/script/InstanceLink.h"

#include <lauxlib.h>

#include "platform/script/LuaStack.h"

namespace {
// Registry key of the weak-valued table: adapter object address -> script instance.
const char kInstances = 0;

void PushInstanceTable(lua_State* L) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kInstances) == LUA_TTABLE) return;
  lua_pop(L, 1);
  lua_createtable(L, 0, 8);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  // lua_rawsetp pops one copy; the other stays as the result.
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kInstances);
}

// Runs as a C function under ProtectedCall because luaL_tolstring may call a script's __tostring,
// which can raise.
int ToText(lua_State* L) {
  luaL_tolstring(L, 1, nullptr);
  return 1;
}
}  // namespace

InstanceLink::InstanceLink(ScriptDomain& domain) : domain_(domain.weak_from_this()), linked_(true) {
  lua_State* L = domain.Stack();
  if (lua_getmetatable(L, -1)) {
    class_ = lua_topointer(L, -1);
    lua_pop(L, 1);
  }
  PushInstanceTable(L);
  lua_insert(L, -2);
  lua_rawsetp(L, -2, this);
  lua_pop(L, 1);
}

InstanceLink::~InstanceLink() {
  std::shared_ptr<ScriptDomain> domain = domain_.lock();
  if (!linked_ || !domain) return;
  lua_State* L = domain->Stack();
  if (!lua_checkstack(L, 3)) return;
  PushInstanceTable(L);
  lua_pushnil(L);
  lua_rawsetp(L, -2, this);
  lua_pop(L, 1);
}

ScriptDomain& InstanceLink::Domain() const {
  std::shared_ptr<ScriptDomain> domain = domain_.lock();
  if (!domain) throw NullReferenceError("the script domain of this adapter object no longer exists");
  return *domain;  // the domain outlives the call: its owner runs it
}

void InstanceLink::PushInstance(lua_State* L) const {
  if (!linked_) {
    lua_pushnil(L);
    return;
  }
  PushInstanceTable(L);
  const int type = lua_rawgetp(L, -1, this);
  lua_remove(L, -2);
  if (type == LUA_TNIL) {
    // Drops the nil so the stack is level when the exception leaves.
    lua_pop(L, 1);
    throw NullReferenceError("the script instance of this adapter object no longer exists");
  }
}

namespace script_host {
std::string AdapterText(const IAdapterObject& self) {
  ScriptDomain& domain = self.Domain();
  lua_State* L = domain.Stack();
  LuaStackCheck check(L);
  luaL_checkstack(L, 3, "text conversion");
  lua_pushcfunction(L, ToText);
  self.PushInstance(L);
  domain.ProtectedCall(1, 1);
  std::size_t n = 0;
  const char* s = lua_tolstring(L, -1, &n);
  std::string text(s, n);
  lua_pop(L, 1);
  return text;
}

std::shared_ptr<LuaScriptValue> HoldInstance(lua_State* L, int index) {
  lua_pushvalue(L, index);
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return std::make_shared<LuaScriptValue>(ScriptDomain::From(L).weak_from_this(), ref);
}
}  // namespace script_host
