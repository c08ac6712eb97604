// Animator: states over clips, named triggers and transitions, built and driven from script code.
#include <memory>

#include "platform/anim/Animator.h"
#include "platform/script/Bind.h"
#include "platform/script/ScriptDomain.h"
#include "script/bindings/Bindings.h"

namespace {
// Exposes the animator to script code, which first adds states, triggers and transitions and then
// drives them by name. Most members bind straight to Animator methods. AddState works on the Lua
// stack instead, because it builds a clip from a table of events before handing it to the
// animator.
std::string CurrentState(const Animator& a) { return a.CurrentState(); }
float Speed(const Animator& a) { return a.speed; }
void SetSpeed(Animator& a, float v) { a.speed = v; }

// animator:AddState(state, length, loop [, events]) where events is a sequence of
// { time = t, functionName = "Name" [, parameter = v] }: the state plays a clip of its own.
int AddState(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    // The animator itself is stack index 1, so the four script arguments sit at 2 to 5.
    Animator& animator = *script_host::CheckObject<Animator>(L, 1);
    auto clip = std::make_shared<AnimationClip>();
    clip->name = LuaArg<std::string>::Get(L, 2);
    clip->length = LuaArg<float>::Get(L, 3);
    clip->loop = LuaArg<bool>::Get(L, 4);
    // Events may be left out or nil; the clip then has none.
    if (!lua_isnoneornil(L, 5)) {
      luaL_checktype(L, 5, LUA_TTABLE);
      const lua_Integer n = luaL_len(L, 5);
      // The length is checked before anything is read, because luaL_len honours a __len metamethod
      // and so can report any number.
      script_host::CheckArgumentSize(L, 5, static_cast<std::int64_t>(n), sizeof(AnimationEvent), "list");
      for (lua_Integer k = 1; k <= n; ++k) {
        lua_geti(L, 5, k);
        // The text says #4 although the table is at stack index 5, since script code does not
        // count the animator before the colon.
        if (!lua_istable(L, -1)) luaL_error(L, "bad argument #4 to 'AddState' (event %d is not a table)", int(k));
        AnimationEvent event;
        // Each field stays on the stack, pushing the event table one place down. That is why the
        // next reads use -2 and then -3.
        lua_getfield(L, -1, "time");
        event.time = static_cast<float>(luaL_checknumber(L, -1));
        lua_getfield(L, -2, "functionName");
        event.functionName = LuaArg<std::string>::Get(L, -1);
        lua_getfield(L, -3, "parameter");
        // The parameter is optional: nil leaves the event's default value in place.
        if (!lua_isnil(L, -1)) event.parameter = ScriptDomain::From(L).ToValue(L, -1);
        // Takes off the three fields and the event table, so the stack does not grow with the
        // number of events.
        lua_pop(L, 4);
        clip->events.push_back(std::move(event));
      }
    }
    // The state is registered under the clip's name, so the two are the same text.
    animator.AddState(clip->name, clip);
    return 0;
  });
}
}  // namespace

void BindAnimator() {
  ScriptBinding<Animator>()
      .Summary("plays clips as named states and moves between them on named triggers")
      .Raw("AddState", ScriptMember::Kind::Method, &AddState, 4, {"string", "number", "boolean", "table?"})
      .Doc("adds `state`, a clip of `length` seconds; events: {time, functionName, parameter?}",
           {"state", "length", "loop", "events"})
      .Method<&Animator::AddTrigger>("AddTrigger")
      .Doc("declares the trigger `trigger`", {"trigger"})
      .Method<&Animator::AddTransition>("AddTransition")
      .Doc("moves from `from` (or any state) to `to` when `trigger` is set; declares the trigger", {"from", "to", "trigger"})
      .Method<&Animator::AddExitTransition>("AddExitTransition")
      .Doc("moves from `from` to `to` once the clip of `from` has played to its end", {"from", "to"})
      .Method<&Animator::SetTrigger>("SetTrigger")
      .Doc("sets `trigger` until a transition consumes it; a warning when it is not declared", {"trigger"})
      .Method<&Animator::ResetTrigger>("ResetTrigger")
      .Doc("clears `trigger`", {"trigger"})
      .Method<&Animator::IsTriggerSet>("IsTriggerSet")
      .Doc("whether `trigger` is set", {"trigger"})
      .Method<&Animator::HasTrigger>("HasTrigger")
      .Doc("whether `trigger` is declared", {"trigger"})
      .Method<&Animator::Play>("Play")
      .Doc("enters `state` at time 0 now; a warning for an unknown state", {"state"})
      .Property<&CurrentState>("CurrentState")
      .Doc("the state playing; empty before the first tick")
      .Property<&Animator::StateTime>("StateTime")
      .Doc("seconds into the current state")
      .Property<&Speed, &SetSpeed>("speed")
      .Doc("the factor on game time the state time advances by");
}
