#include "platform/core/Comparer.h"
#include "platform/script/Bind.h"
#include "script/adapters/IComparerAdapter.h"
#include "script/bindings/Bindings.h"

namespace {
// Collections.Sort(list, comparer): sorts the Lua sequence in place and returns it. The host sorts
// a copy first, so a comparer that fails half-way leaves the list as it was.
int Sort(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    std::vector<Value> values = LuaArg<std::vector<Value>>::Get(L, 1);
    IComparer* comparer = LuaArg<IComparer*>::Get(L, 2);
    SortWithComparer(values, *comparer);
    luaL_checkstack(L, 2, "Collections.Sort");
    for (std::size_t i = 0; i < values.size(); ++i) {
      LuaArg<Value>::Push(L, values[i]);
      lua_rawseti(L, 1, static_cast<lua_Integer>(i + 1));
    }
    lua_settop(L, 1);
    return 1;
  });
}
}  // namespace

void BindCollections() {
  (void)IComparerAdapter::InterfaceType();
  ScriptBinding<IComparer>("Collections")
      .Summary("host collection helpers")
      .Raw("Sort", ScriptMember::Kind::Static, &Sort, 2, {"any[]", "IComparer"}, "any[]")
      .Doc("sorts `list` in place with `comparer` and returns it; unchanged if the comparer fails", {"list", "comparer"});
}
