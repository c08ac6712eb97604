/*
 * Prepares the Lua stack for MyAdaptor::Invoke: it finds the instance's script type by its
 * metatable's __name, resolves the table entry on that type and leaves method and instance ready
 * for the arguments.
 */
#include "script/adapters/MyAdaptor.h"

#include <lauxlib.h>

#include <stdexcept>

void MyAdaptor::PushMethodAndInstance(int index, int nargs) {
  ScriptDomain& domain = Domain();
  lua_State* L = domain.Stack();
  // Built here rather than in the constructor, where the derived class's GetAdaptMethods could not
  // yet be called.
  if (!methods_) methods_ = GetAdaptMethods();
  if (index < 0 || static_cast<std::size_t>(index) >= methods_->size()) {
    throw std::out_of_range("no adapted method at index " + std::to_string(index));
  }
  luaL_checkstack(L, nargs + 4, "adapted method call");
  // The instance's script type, by the full name its class records.
  PushInstance(L);
  std::string fullName;
  if (lua_getmetatable(L, -1)) {
    if (lua_getfield(L, -1, "__name") == LUA_TSTRING) fullName = lua_tostring(L, -1);
    lua_pop(L, 2);
  }
  const ScriptType* type = fullName.empty() ? nullptr : domain.FindType(fullName);
  if (type == nullptr) {
    lua_pop(L, 1);
    throw std::logic_error("the adapted instance is not of a script class");
  }
  const ScriptMethod* method = nullptr;
  try {
    method = &AdaptHelper::GetMethod(domain, *type, (*methods_)[static_cast<std::size_t>(index)]);
  } catch (const std::exception&) {
    lua_pop(L, 1);  // the instance; the failure goes on to the caller
    throw;
  }
  // The method goes below the instance, which becomes self; Invoke therefore calls with nargs + 1
  // arguments.
  lua_rawgeti(L, LUA_REGISTRYINDEX, method->Ref());
  lua_insert(L, -2);  // method, instance
}
