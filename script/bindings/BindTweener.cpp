// Tweener: the tween base's fields, controls, easing and finish callbacks, its enumerations as
// integer tables, and Begin with the tween type passed as its class table.
#include <map>
#include <utility>

#include "platform/script/ScriptDomain.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/CallbackFields.h"
#include "ui/TweenPosition.h"
#include "ui/TweenRotation.h"
#include "ui/TweenScale.h"
#include "ui/Tweener.h"

SHELL_SCRIPT_ENUM(Tweener::Method, "Tweener.Method");
SHELL_SCRIPT_ENUM(Tweener::Style, "Tweener.Style");
SHELL_SCRIPT_ENUM(Tweener::Direction, "Tweener.Direction");
SHELL_SCRIPT_ENUM(Tweener::CoordinateType, "Tweener.CoordinateType");

namespace {
// The tween reaches script code as a boxed object (the action(script instance) adapter).
using FinishAction = std::function<void(Value)>;

// One host callback per tween and Lua function, so that adding a function twice keeps one entry
// and RemoveOnFinished(fn) finds it. Entries of destroyed tweens are dropped as new ones come.
struct FinishEntry {
  Handle<Tweener> tween;
  Tweener::VoidDelegate callback;
};
std::map<std::pair<const Tweener*, const void*>, FinishEntry>& FinishCallbacks() {
  static std::map<std::pair<const Tweener*, const void*>, FinishEntry> entries;  // frame thread only
  return entries;
}

Tweener::VoidDelegate CallbackFor(lua_State* L, Tweener& tween, int index) {
  auto& entries = FinishCallbacks();
  for (auto it = entries.begin(); it != entries.end();) {
    it = it->second.tween.get() == nullptr ? entries.erase(it) : std::next(it);
  }
  const std::pair<const Tweener*, const void*> key{&tween, lua_topointer(L, index)};
  if (auto it = entries.find(key); it != entries.end()) return it->second.callback;
  FinishAction f = LuaArg<FinishAction>::Get(L, index);
  Tweener::VoidDelegate callback([f](Tweener* t) { f(Value(Handle<Object>(t))); });
  entries.emplace(key, FinishEntry{Handle<Tweener>(&tween), callback});
  return callback;
}

template <void (*Apply)(Tweener&, const Tweener::VoidDelegate&)>
int WithCallback(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    Tweener& tween = *script_host::CheckObject<Tweener>(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    Apply(tween, CallbackFor(L, tween, 2));
    return 0;
  });
}
void ApplySet(Tweener& t, const Tweener::VoidDelegate& d) { t.SetOnFinished(d); }
void ApplyAdd(Tweener& t, const Tweener::VoidDelegate& d) { t.AddOnFinished(d); }
void ApplyRemove(Tweener& t, const Tweener::VoidDelegate& d) { t.RemoveOnFinished(d); }

// `tween.onFinished = fn` replaces the callbacks, `= nil` clears them; reading gives their count.
int SetOnFinishedField(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    Tweener& tween = *script_host::CheckObject<Tweener>(L, 1);
    if (lua_isnoneornil(L, 2)) {
      tween.onFinished.Clear();
      return 0;
    }
    luaL_checktype(L, 2, LUA_TFUNCTION);
    tween.SetOnFinished(CallbackFor(L, tween, 2));
    return 0;
  });
}
int FinishedCount(const Tweener& t) { return static_cast<int>(t.onFinished.Count()); }

SceneObject* EventReceiver(const Tweener& t) { return t.eventReceiver.get(); }
void SetEventReceiver(Tweener& t, SceneObject* o) { t.eventReceiver = Handle<SceneObject>(o); }
void PlayDefault(Tweener& t) { t.Play(); }
void PlayWith(Tweener& t, bool forward) { t.Play(forward); }
Tweener* Current() { return Tweener::current; }

// Tweener.Begin(TweenScale, obj, duration): the first tween of that type on obj, ready to run.
Tweener* BeginOf(const TypeInfo* type, SceneObject* go, float duration) {
  if (type == &TweenPosition::StaticType()) return Tweener::Begin<TweenPosition>(go, duration);
  if (type == &TweenRotation::StaticType()) return Tweener::Begin<TweenRotation>(go, duration);
  if (type == &TweenScale::StaticType()) return Tweener::Begin<TweenScale>(go, duration);
  throw std::invalid_argument("Tweener.Begin: " + type->Name() + " is not a tween type");
}
}  // namespace

void BindTweener() {
  ScriptEnum<Tweener::Method>("Tweener.Method")
      .Value("Linear", Tweener::Method::Linear)
      .Value("EaseIn", Tweener::Method::EaseIn)
      .Value("EaseOut", Tweener::Method::EaseOut)
      .Value("EaseInOut", Tweener::Method::EaseInOut)
      .Value("BounceIn", Tweener::Method::BounceIn)
      .Value("BounceOut", Tweener::Method::BounceOut);
  ScriptEnum<Tweener::Style>("Tweener.Style")
      .Value("Once", Tweener::Style::Once)
      .Value("Loop", Tweener::Style::Loop)
      .Value("PingPong", Tweener::Style::PingPong);
  ScriptEnum<Tweener::Direction>("Tweener.Direction")
      .Value("Reverse", Tweener::Direction::Reverse)
      .Value("Toggle", Tweener::Direction::Toggle)
      .Value("Forward", Tweener::Direction::Forward);
  ScriptEnum<Tweener::CoordinateType>("Tweener.CoordinateType")
      .Value("Local", Tweener::CoordinateType::Local)
      .Value("World", Tweener::CoordinateType::World);

  ScriptBinding<Tweener>()
      .Summary("base of the tweens: eases a factor from 0 to 1 over duration after delay")
      .Property<&Tweener::method, &Tweener::Setmethod>("method")
      .Property<&Tweener::style, &Tweener::Setstyle>("style")
      .Property<&Tweener::ignoreTimeScale, &Tweener::SetignoreTimeScale>("ignoreTimeScale")
      .Field<&Tweener::AnimCoordType>("AnimCoordType")
      .Property<&Tweener::duration, &Tweener::Setduration>("duration")
      .Property<&Tweener::delay, &Tweener::Setdelay>("delay")
      .Property<&Tweener::steeperCurves, &Tweener::SetsteeperCurves>("steeperCurves")
      .Field<&Tweener::tweenGroup>("tweenGroup")
      .Field<&Tweener::AutoPlay>("AutoPlay")
      .Field<&Tweener::callWhenFinished>("callWhenFinished")
      .Property<&EventReceiver, &SetEventReceiver>("eventReceiver")
      .Property<&FinishedCount>("onFinished")
      .Raw("onFinished", ScriptMember::Kind::Setter, &SetOnFinishedField, 1, {"fun(tween)?"})
      .Raw("SetOnFinished", ScriptMember::Kind::Method, &WithCallback<&ApplySet>, 1, {"fun(tween)"})
      .Raw("AddOnFinished", ScriptMember::Kind::Method, &WithCallback<&ApplyAdd>, 1, {"fun(tween)"})
      .Raw("RemoveOnFinished", ScriptMember::Kind::Method, &WithCallback<&ApplyRemove>, 1, {"fun(tween)"})
      .Property<&Tweener::amountPerDelta>("amountPerDelta")
      .Property<&Tweener::tweenFactor, &Tweener::SettweenFactor>("tweenFactor")
      .Property<&Tweener::direction>("direction")
      .Method<&PlayDefault>("Play")
      .Method<&PlayWith>("Play")
      .Method<&Tweener::PlayForward>("PlayForward")
      .Method<&Tweener::PlayReverse>("PlayReverse")
      .Method<&Tweener::Toggle>("Toggle")
      .Method<&Tweener::ResetToBeginning>("ResetToBeginning")
      .Method<&Tweener::PlayTween>("PlayTween")
      .Method<&Tweener::Sample>("Sample")
      .Method<&Tweener::SetStartToCurrentValue>("SetStartToCurrentValue")
      .Method<&Tweener::SetEndToCurrentValue>("SetEndToCurrentValue")
      .Method<&Tweener::Reset>("Reset")
      .Method<&Tweener::UpdateTween>("UpdateTween")
      .Static<&Tweener::Ease>("Ease")
      .Static<&Tweener::Bounce>("Bounce")
      .StaticProperty<&Current>("current")
      .Static<&BeginOf>("Begin");
}
