#pragma once
// Callback fields of the animation and tween widgets as script code sets them: a Lua function,
// made a host callback through a registered delegate adapter, or nil, which clears the field.
// Reading the field answers whether one is set.
#include <functional>

#include "platform/script/Bind.h"
#include "platform/script/Delegates.h"

namespace callback_fields {
// The setter of a callback field: Apply(self, fn) gets an empty fn for nil.
template <class T, class F, void (*Apply)(T&, F)>
int Set(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    T& self = *script_host::CheckObject<T>(L, 1);
    Apply(self, lua_isnoneornil(L, 2) ? F() : LuaArg<F>::Get(L, 2));
    return 0;
  });
}
}  // namespace callback_fields

// Adds field `name` (getter G: is one set; setter Apply) to binding `b`.
#define SHELL_CALLBACK_FIELD(b, T, F, G, Apply, name)                                              \
  (b).Property<G>(name).Raw(name, ScriptMember::Kind::Setter, &callback_fields::Set<T, F, Apply>, 1, \
                                    {"fun(...)?"})
