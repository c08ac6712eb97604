#pragma once
// A widget's event (an event template over its arguments, such as the UI's UIEvent<Args...>) as
// script code sees it: `button.onClick:AddListener(fn)`, `:RemoveListener(fn)`,
// `:RemoveAllListeners()`, `:Invoke(...)`. The value holds its widget weakly. The event type needs
// AddListener, RemoveListener, RemoveAllListeners, Invoke and GetRuntimeListenerCount.
//
//   using ButtonClick = ScriptEventRef<Button, &Button::onClick>;
//   SHELL_SCRIPT_VALUE_TYPE(ButtonClick, "ButtonClickEvent");
//   BindScriptEvent<ButtonClick>();  then  .Property<&OnClick>("onClick") on the widget
#include <map>
#include <utility>
#include <vector>

#include "platform/script/Bind.h"
#include "platform/script/Delegates.h"

template <class Owner, auto Accessor>
struct ScriptEventRef {
  Handle<Owner> owner;
  auto& Event() const { return (owner.Required()->*Accessor)(); }
};

namespace script_host {
template <class E>
struct EventArgs;
template <class Owner, template <class...> class EventOf, class... Args, EventOf<Args...>& (Owner::*Accessor)()>
struct EventArgs<ScriptEventRef<Owner, Accessor>> {
  using Listener = Delegate<void(Args...)>;
  using Event = EventOf<Args...>;
  // Listeners added from Lua, by event and function, so that RemoveListener(fn) finds them.
  static std::map<std::pair<const void*, const void*>, std::vector<Listener>>& Added() {
    static std::map<std::pair<const void*, const void*>, std::vector<Listener>> added;
    return added;
  }
  static int AddListener(lua_State* L) {
    return Guarded(L, [](lua_State* L) {
      Event& event = Self<ScriptEventRef<Owner, Accessor>>(L).Event();
      Listener listener = LuaArg<Listener>::Get(L, 2);
      event.AddListener(listener);
      Added()[{&event, lua_topointer(L, 2)}].push_back(listener);
      return 0;
    });
  }
  static int RemoveListener(lua_State* L) {
    return Guarded(L, [](lua_State* L) {
      Event& event = Self<ScriptEventRef<Owner, Accessor>>(L).Event();
      luaL_checktype(L, 2, LUA_TFUNCTION);
      auto it = Added().find({&event, lua_topointer(L, 2)});
      bool removed = false;
      if (it != Added().end() && !it->second.empty()) {
        removed = event.RemoveListener(it->second.back());
        it->second.pop_back();
        if (it->second.empty()) Added().erase(it);
      }
      lua_pushboolean(L, removed ? 1 : 0);
      return 1;
    });
  }
  static void RemoveAll(ScriptEventRef<Owner, Accessor>& ref) {
    Event& event = ref.Event();
    event.RemoveAllListeners();
    std::erase_if(Added(), [&](const auto& entry) { return entry.first.first == &event; });
  }
  static void Invoke(ScriptEventRef<Owner, Accessor>& ref, Args... args) { ref.Event().Invoke(args...); }
  static int Count(const ScriptEventRef<Owner, Accessor>& ref) { return ref.Event().GetRuntimeListenerCount(); }
};
}  // namespace script_host

template <class E>
void BindScriptEvent() {
  using A = script_host::EventArgs<E>;
  ScriptBinding<E>()
      .Summary("a widget event: AddListener(fn), RemoveListener(fn), RemoveAllListeners(), Invoke(...)")
      .Raw("AddListener", ScriptMember::Kind::Method, &A::AddListener, 1, {"function"})
      .Doc("calls `listener` whenever the event fires", {"listener"})
      .Raw("RemoveListener", ScriptMember::Kind::Method, &A::RemoveListener, 1, {"function"}, "boolean")
      .Doc("stops calling `listener`; false when it was not added", {"listener"})
      .template Method<&A::RemoveAll>("RemoveAllListeners")
      .Doc("removes every listener added at run time (the designer's stay)")
      .template Method<&A::Invoke>("Invoke")
      .Doc("fires the event with these arguments, as the widget does")
      .template Property<&A::Count>("listenerCount")
      .Doc("listeners added at run time");
}
