// Animator: states over clips, named triggers and transitions, built and driven from script code.
#include <memory>

#include "platform/anim/Animator.h"
#include "platform/script/Bind.h"
#include "platform/script/ScriptDomain.h"
#include "script/bindings/Bindings.h"

namespace {
std::string CurrentState(const Animator& a) { return a.CurrentState(); }
float Speed(const Animator& a) { return a.speed; }
void SetSpeed(Animator& a, float v) { a.speed = v; }

// animator:AddState(state, length, loop [, events]) where events is a sequence of
// { time = t, functionName = "Name" [, parameter = v] }: the state plays a clip of its own.
int AddState(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    Animator& animator = *script_host::CheckObject<Animator>(L, 1);
    auto clip = std::make_shared<AnimationClip>();
    clip->name = LuaArg<std::string>::Get(L, 2);
    clip->length = LuaArg<float>::Get(L, 3);
    clip->loop = LuaArg<bool>::Get(L, 4);
    if (!lua_isnoneornil(L, 5)) {
      luaL_checktype(L, 5, LUA_TTABLE);
      const lua_Integer n = luaL_len(L, 5);
      script_host::CheckArgumentSize(L, 5, static_cast<std::int64_t>(n), sizeof(AnimationEvent), "list");
      for (lua_Integer k = 1; k <= n; ++k) {
        lua_geti(L, 5, k);
        if (!lua_istable(L, -1)) luaL_error(L, "bad argument #4 to 'AddState' (event %d is not a table)", int(k));
        AnimationEvent event;
        lua_getfield(L, -1, "time");
        event.time = static_cast<float>(luaL_checknumber(L, -1));
        lua_getfield(L, -2, "functionName");
        event.functionName = LuaArg<std::string>::Get(L, -1);
        lua_getfield(L, -3, "parameter");
        if (!lua_isnil(L, -1)) event.parameter = ScriptDomain::From(L).ToValue(L, -1);
        lua_pop(L, 4);
        clip->events.push_back(std::move(event));
      }
    }
    animator.AddState(clip->name, clip);
    return 0;
  });
}
}  // namespace

void BindAnimator() {
  ScriptBinding<Animator>()
      .Summary("plays clips as named states and moves between them on named triggers")
      .Raw("AddState", ScriptMember::Kind::Method, &AddState, 4, {"string", "number", "boolean", "table?"})
      .Method<&Animator::AddTrigger>("AddTrigger")
      .Method<&Animator::AddTransition>("AddTransition")
      .Method<&Animator::AddExitTransition>("AddExitTransition")
      .Method<&Animator::SetTrigger>("SetTrigger")
      .Method<&Animator::ResetTrigger>("ResetTrigger")
      .Method<&Animator::IsTriggerSet>("IsTriggerSet")
      .Method<&Animator::HasTrigger>("HasTrigger")
      .Method<&Animator::Play>("Play")
      .Property<&CurrentState>("CurrentState")
      .Property<&Animator::StateTime>("StateTime")
      .Property<&Speed, &SetSpeed>("speed");
}
