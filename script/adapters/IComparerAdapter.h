#pragma once
#include <memory>

#include "platform/core/Comparer.h"
#include "platform/script/InheritanceAdapter.h"
#include "platform/script/LuaArg.h"

// Script classes implementing IComparer (`class("ByLength", nil, IComparer)` with a method
// Compare(x, y)). The adapter object is owned by the script instance and holds it weakly; a
// class without Compare compares everything as equal.
class IComparerAdapter final : public InheritanceAdapter {
 public:
  static const TypeInfo& InterfaceType();
  const char* Name() const override { return "IComparerAdapter"; }
  const TypeInfo& AdaptedType() const override { return InterfaceType(); }
  std::string AdaptorTypeName() const override { return "IComparerAdapter.Adapter"; }
  std::shared_ptr<IAdapterObject> CreateAdapterObject(ScriptDomain& domain) const override;
};

// An IComparer argument: a script instance of a class implementing it.
template <>
struct LuaArg<IComparer*> {
  static bool Check(lua_State* L, int i);
  static IComparer* Get(lua_State* L, int i);
  static std::string Name() { return "IComparer"; }
};
