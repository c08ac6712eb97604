// The SDK callback object and the login record, for script code. The account fields are static
// fields of the class table (CSDKCallBack.UserName); the seven callback fields take Lua functions
// (nil clears one) and read back the function that script code installed.
#include <lauxlib.h>

#include <functional>
#include <string>

#include "device/CSDKCallBack.h"
#include "device/SDKLoginMessage.h"
#include "platform/script/Bind.h"
#include "platform/script/Delegates.h"
#include "script/bindings/Bindings.h"

SHELL_SCRIPT_VALUE_TYPE(SDKLoginMessage, "SDKLoginMessage");

namespace {
CSDKCallBack* Instance() { return CSDKCallBack::Instance(); }

// The address of a static string is the template argument, so each account field gets its own
// plain getter, with no object needed.
template <std::string* Field>
std::string GetText() { return *Field; }
template <std::string* Field>
void SetText(const std::string& value) { *Field = value; }
std::int32_t MainServerID() { return CSDKCallBack::MainServerID; }
void SetMainServerID(std::int32_t id) { CSDKCallBack::MainServerID = id; }

// Lua functions installed in callback fields, by object userdata (weak) and field name, so that
// reading a field gives back the function.
const char kInstalledKey = 0;
// Leaves exactly one new value on the stack, the object's own table of installed functions. Both
// that table and the registry table that holds it are made on first use, so callers never have to
// test for nil.
void PushInstalledTable(lua_State* L, int object) {
  // The pushes below would shift a relative index, so it is made absolute first.
  object = lua_absindex(L, object);
  // The registry key is the address of kInstalledKey; its value plays no part.
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kInstalledKey) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    // Weak keys mean that an entry doesn't keep its userdata alive: once the object's userdata is
    // collected, its table of functions can go as well.
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    // lua_rawsetp pops the value it stores, so a copy is pushed to keep the table on the stack.
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kInstalledKey);
  }
  lua_pushvalue(L, object);
  if (lua_rawget(L, -2) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    // The stack now holds the registry table, the new table, the object and a copy of the new
    // table, which puts the registry table at -4. The store pops the last two.
    lua_pushvalue(L, object);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  // Takes the registry table out from under the result, so that only the object's table is left.
  lua_remove(L, -2);
}

// One instantiation per callback field supplies the getter and setter as plain Lua C functions;
// the member pointer says which field they work on.
template <CSDKCallBack::Callback CSDKCallBack::*Field>
struct CallbackField {
  // Only the address is used. Each instantiation has its own variable, so two fields of one object
  // never share a slot.
  static inline const char key = 0;  // this field's slot in the object's table of installed functions
  static int Get(lua_State* L) {
    return script_host::Guarded(L, [](lua_State* L) {
      CSDKCallBack& self = *script_host::CheckObject<CSDKCallBack>(L, 1);
      // The C++ field decides whether a callback is present, so an empty one reads as nil whatever
      // the table of functions holds.
      if (!(self.*Field)) {
        lua_pushnil(L);
        return 1;
      }
      PushInstalledTable(L, 1);
      if (lua_rawgetp(L, -1, &key) == LUA_TNIL) {  // installed by host code: present, not a Lua function
        lua_pop(L, 1);
        // Gives true rather than nil, so a script that tests the field still sees that a callback
        // is there.
        lua_pushboolean(L, 1);
      }
      return 1;
    });
  }
  static int Set(lua_State* L) {
    return script_host::Guarded(L, [](lua_State* L) {
      CSDKCallBack& self = *script_host::CheckObject<CSDKCallBack>(L, 1);
      if (lua_isnil(L, 2)) {
        self.*Field = CSDKCallBack::Callback();
      } else {
        // The registered "action(string)" delegate, wrapped as the field's callback type.
        std::function<void(std::string)> fn = LuaArg<std::function<void(std::string)>>::Get(L, 2);
        // The lambda keeps its own copy of fn, so the callback stays usable after this call
        // returns, and it hands the script function a copy of the text.
        self.*Field = CSDKCallBack::Callback([fn](const std::string& text) { fn(text); });
      }
      // Runs for nil as well: storing nil removes the slot, which keeps the table in step with the
      // field just cleared. It comes after the conversion, so a value that fails to convert is not
      // recorded.
      PushInstalledTable(L, 1);
      lua_pushvalue(L, 2);
      lua_rawsetp(L, -2, &key);
      lua_pop(L, 1);
      return 0;
    });
  }
};

// Registers two entries under one name, a getter that takes no arguments and a setter that takes
// one, which together act as a single field.
template <CSDKCallBack::Callback CSDKCallBack::*Field>
void AddCallbackField(ScriptBinding<CSDKCallBack>& b, const char* name) {
  b.Raw(name, ScriptMember::Kind::Getter, &CallbackField<Field>::Get, 0, {}, "fun(text: string)?");
  b.Raw(name, ScriptMember::Kind::Setter, &CallbackField<Field>::Set, 1, {"fun(text: string)?"});
}

SDKLoginMessage NewLoginMessage() { return SDKLoginMessage{}; }
}  // namespace

void BindCSDKCallBack() {
  ScriptBinding<CSDKCallBack> b;
  b.Summary("receives the device host's SDK events (CSDKCallBack.Instance) and hands each to its callback field")
      .StaticProperty<&Instance>("Instance")
      .StaticProperty<&GetText<&CSDKCallBack::UserName>, &SetText<&CSDKCallBack::UserName>>("UserName")
      .StaticProperty<&GetText<&CSDKCallBack::Token>, &SetText<&CSDKCallBack::Token>>("Token")
      .StaticProperty<&GetText<&CSDKCallBack::LoginName>, &SetText<&CSDKCallBack::LoginName>>("LoginName")
      .StaticProperty<&GetText<&CSDKCallBack::Sign>, &SetText<&CSDKCallBack::Sign>>("Sign")
      .StaticProperty<&GetText<&CSDKCallBack::Time>, &SetText<&CSDKCallBack::Time>>("Time")
      .StaticProperty<&GetText<&CSDKCallBack::Domain>, &SetText<&CSDKCallBack::Domain>>("Domain")
      .StaticProperty<&GetText<&CSDKCallBack::ServerName>, &SetText<&CSDKCallBack::ServerName>>("ServerName")
      .StaticProperty<&GetText<&CSDKCallBack::SystemModel>, &SetText<&CSDKCallBack::SystemModel>>("SystemModel")
      .StaticProperty<&MainServerID, &SetMainServerID>("MainServerID")
      .Method<&CSDKCallBack::SDKLoginSuccess>("SDKLoginSuccess")
      .Method<&CSDKCallBack::ServerVerificationSuccess>("ServerVerificationSuccess")
      .Method<&CSDKCallBack::SDKLogout>("SDKLogout")
      .Method<&CSDKCallBack::SDKPaySuccess>("SDKPaySuccess")
      .Method<&CSDKCallBack::SuspendGame>("SuspendGame")
      .Method<&CSDKCallBack::GetADVReward>("GetADVReward");
  // In each of these calls the member pointer selects the field and the string is the name scripts
  // see, so the two must be kept in step.
  AddCallbackField<&CSDKCallBack::AdvPlayCompleteCallBack>(b, "AdvPlayCompleteCallBack");
  AddCallbackField<&CSDKCallBack::SDKLoginCallback>(b, "SDKLoginCallback");
  AddCallbackField<&CSDKCallBack::ServerVerificationCallback>(b, "ServerVerificationCallback");
  AddCallbackField<&CSDKCallBack::SDKPayCallback>(b, "SDKPayCallback");
  AddCallbackField<&CSDKCallBack::SDKLoginoutCallback>(b, "SDKLoginoutCallback");
  AddCallbackField<&CSDKCallBack::ADRewardCallback>(b, "ADRewardCallback");
  AddCallbackField<&CSDKCallBack::SuspendGameCallback>(b, "SuspendGameCallback");

  ScriptBinding<SDKLoginMessage>()
      .Summary("a login result as script code keeps it (a copy)")
      .Static<&NewLoginMessage>("new")
      .Field<&SDKLoginMessage::UserID>("UserID")
      .Field<&SDKLoginMessage::LoginName>("LoginName")
      .Field<&SDKLoginMessage::Sign>("Sign")
      .Field<&SDKLoginMessage::Time>("Time")
      .Field<&SDKLoginMessage::Token>("Token")
      .Field<&SDKLoginMessage::ServerID>("ServerID")
      .Field<&SDKLoginMessage::Port>("Port")
      .Field<&SDKLoginMessage::ServerLink>("ServerLink");
}
