#include "script/adapters/IComparerAdapter.h"

#include <lauxlib.h>

#include "platform/core/Errors.h"
#include "platform/core/TypeRegistry.h"
#include "platform/script/OverrideRecord.h"
#include "platform/script/WeakAdapterLink.h"

namespace {
// The adapter object: a real IComparer whose Compare runs the script method.
class ComparerAdapterObject final : public IComparer, public WeakAdapterLink {
 public:
  using WeakAdapterLink::WeakAdapterLink;

  int Compare(const Value& x, const Value& y) override { return Record().Call<int>(Domain(), *this, x, y); }

 private:
  static OverrideRecord& Record() {
    static OverrideRecord compare("Compare");
    return compare;
  }
};
}  // namespace

const TypeInfo& IComparerAdapter::InterfaceType() {
  static const TypeInfo& type = []() -> const TypeInfo& {
    const TypeInfo& t = TypeRegistry::Instance().DefineScriptType("IComparer");
    ScriptFacet& facet = TypeRegistry::Instance().EditScript(t);
    facet.shape = ScriptFacet::Shape::Interface;
    facet.summary = "the non-generic comparer: implement Compare(x, y) -> integer";
    return t;
  }();
  return type;
}

std::shared_ptr<IAdapterObject> IComparerAdapter::CreateAdapterObject(ScriptDomain& domain) const {
  return std::make_shared<ComparerAdapterObject>(domain);
}

bool LuaArg<IComparer*>::Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }

IComparer* LuaArg<IComparer*>::Get(lua_State* L, int i) {
  if (auto* comparer = dynamic_cast<IComparer*>(script_host::CompanionOf(L, i))) return comparer;
  luaL_argerror(L, i, "an instance of a script class implementing IComparer expected");
  return nullptr;
}
