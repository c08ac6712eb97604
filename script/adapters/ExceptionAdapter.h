#pragma once
#include "platform/core/HostException.h"
#include "platform/script/InheritanceAdapter.h"
#include "platform/script/LuaArg.h"

// Script exception classes (`class("Game.LoginFailed", Exception)`). The adapter object is a real
// HostException whose members, in slot order (Message, Data, GetBaseException, StackTrace,
// HelpLink, SetHelpLink, Source, SetSource), run the script class's override of the same name or
// the base behaviour. Its ToString gives the class's full name unless the class overrides ToString.
class ExceptionAdapter final : public InheritanceAdapter {
 public:
  static const TypeInfo& HostType();
  const char* Name() const override { return "ExceptionAdapter"; }
  const TypeInfo& AdaptedType() const override { return HostType(); }
  std::string AdaptorTypeName() const override { return "ExceptionAdapter.Adapter"; }
  std::shared_ptr<IAdapterObject> CreateAdapterObject(ScriptDomain& domain) const override;
};

template <>
struct LuaArg<HostException*> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  static HostException* Get(lua_State* L, int i);
  static std::string Name() { return "Exception"; }
};
