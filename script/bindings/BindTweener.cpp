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

// The name given here is the same text as in the matching ScriptEnum call in BindTweener, so
// rename both together.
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
  // Tells whether the tween still exists. The raw pointer in the map key can't, since it keeps its
  // value after the tween is gone.
  Handle<Tweener> tween;
  // The delegate handed out for this pair, kept so that later calls return a copy of the same one
  // and not a newly built one.
  Tweener::VoidDelegate callback;
};
// Keyed by tween and by the identity of the Lua function. Adding function f twice to tween A and
// once to tween B makes two entries: (A, f) and (B, f).
std::map<std::pair<const Tweener*, const void*>, FinishEntry>& FinishCallbacks() {
  // Built on the first call and kept until the program ends. There is no lock around it.
  static std::map<std::pair<const Tweener*, const void*>, FinishEntry> entries;  // frame thread only
  return entries;
}

// Returns the delegate that stands for the Lua function at `index` on this tween, making and
// storing it on first use. Set, add and remove all come through here, which is how a later remove
// gets the delegate an earlier add used. Any of the three stores an entry when the pair is new,
// and removing a callback from the tween leaves its entry in the map for reuse.
Tweener::VoidDelegate CallbackFor(lua_State* L, Tweener& tween, int index) {
  auto& entries = FinishCallbacks();
  // The sweep has to run before the lookup. A new tween can be given the address of a destroyed
  // one, and its key would then match the old entry, whose handle is dead.
  for (auto it = entries.begin(); it != entries.end();) {
    // erase returns the iterator after the removed entry; advancing the erased one instead would
    // be undefined.
    it = it->second.tween.get() == nullptr ? entries.erase(it) : std::next(it);
  }
  // lua_topointer gives the identity of the function object, not of its text: two closures made by
  // running the same `function` expression twice can be two different keys.
  const std::pair<const Tweener*, const void*> key{&tween, lua_topointer(L, index)};
  if (auto it = entries.find(key); it != entries.end()) return it->second.callback;
  // Reached only for a new pair. Each conversion builds a fresh std::function, and two of those
  // can't be compared with each other, so a repeated call must not get this far.
  FinishAction f = LuaArg<FinishAction>::Get(L, index);
  // The lambda holds the function but not the tween; the tween it reports is the one passed in
  // when the delegate is called.
  Tweener::VoidDelegate callback([f](Tweener* t) { f(Value(Handle<Object>(t))); });
  entries.emplace(key, FinishEntry{Handle<Tweener>(&tween), callback});
  return callback;
}

// Shared body of SetOnFinished, AddOnFinished and RemoveOnFinished. Apply is a template argument
// and not a runtime one, so each use is a plain function of its own that can be registered with
// Lua, and the inner lambda needs no capture to reach it.
template <void (*Apply)(Tweener&, const Tweener::VoidDelegate&)>
int WithCallback(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    // Argument 1 is the tween the method was called on, argument 2 the function.
    Tweener& tween = *script_host::CheckObject<Tweener>(L, 1);
    // Checked before CallbackFor, so that a value that isn't a function never becomes a key in the
    // map. Nil is refused here too; only assigning to the onFinished field accepts it.
    luaL_checktype(L, 2, LUA_TFUNCTION);
    Apply(tween, CallbackFor(L, tween, 2));
    // The number of results left for Lua: the three methods return nothing to the script.
    return 0;
  });
}
// These three share one signature so that each can be the Apply argument of WithCallback.
void ApplySet(Tweener& t, const Tweener::VoidDelegate& d) { t.SetOnFinished(d); }
void ApplyAdd(Tweener& t, const Tweener::VoidDelegate& d) { t.AddOnFinished(d); }
void ApplyRemove(Tweener& t, const Tweener::VoidDelegate& d) { t.RemoveOnFinished(d); }

// `tween.onFinished = fn` replaces the callbacks, `= nil` clears them; reading gives their count.
int SetOnFinishedField(lua_State* L) {
  // Serves only the write side of `onFinished`; reads go to FinishedCount.
  return script_host::Guarded(L, [](lua_State* L) {
    Tweener& tween = *script_host::CheckObject<Tweener>(L, 1);
    // Nil has to be handled before the type check below, which would reject it as not being a
    // function.
    if (lua_isnoneornil(L, 2)) {
      // Empties the tween's own list only. The entries in FinishCallbacks stay, so assigning the
      // same function again reuses its delegate.
      tween.onFinished.Clear();
      return 0;
    }
    luaL_checktype(L, 2, LUA_TFUNCTION);
    // Goes through CallbackFor as the methods do, so a function assigned to the field can later be
    // taken off with RemoveOnFinished.
    tween.SetOnFinished(CallbackFor(L, tween, 2));
    return 0;
  });
}
// Gives a number and not the functions, so a script can't save `onFinished` and assign it back
// later.
int FinishedCount(const Tweener& t) { return static_cast<int>(t.onFinished.Count()); }

// Null when no receiver is set or when the object has been destroyed, which the script sees as
// nil.
SceneObject* EventReceiver(const Tweener& t) { return t.eventReceiver.get(); }
// Stores a handle and not the pointer, so the tween doesn't keep a dangling address if the object
// is destroyed first.
void SetEventReceiver(Tweener& t, SceneObject* o) { t.eventReceiver = Handle<SceneObject>(o); }
// A function pointer doesn't carry default arguments, so the call without a direction needs its
// own wrapper. It shares the script name Play with PlayWith, and the arguments tell them apart.
void PlayDefault(Tweener& t) { t.Play(); }
void PlayWith(Tweener& t, bool forward) { t.Play(forward); }
// Reads the static anew on each access, so the script sees the tween being reported at that
// moment.
Tweener* Current() { return Tweener::current; }

// Tweener.Begin(TweenScale, obj, duration): the first tween of that type on obj, ready to run.
Tweener* BeginOf(const TypeInfo* type, SceneObject* go, float duration) {
  // Begin needs its type at compile time, so the runtime type is matched against each known tween
  // by the address of its TypeInfo. The match is exact: a type derived from one of these isn't
  // accepted, and a new kind of tween needs its own line here.
  if (type == &TweenPosition::StaticType()) return Tweener::Begin<TweenPosition>(go, duration);
  if (type == &TweenRotation::StaticType()) return Tweener::Begin<TweenRotation>(go, duration);
  if (type == &TweenScale::StaticType()) return Tweener::Begin<TweenScale>(go, duration);
  // Reached for a class table that is none of the three, the Tweener base included.
  throw std::invalid_argument("Tweener.Begin: " + type->Name() + " is not a tween type");
}
}  // namespace

// `onFinished` is registered twice on purpose: a read-only property for the count and a raw setter
// for assignment. Both rows are needed for the field to be read and written.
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

  // Each Doc describes the row just before it, and the names in its braces follow the order of the
  // arguments, so move a row and its Doc together.
  ScriptBinding<Tweener>()
      .Summary("base of the tweens: eases a factor from 0 to 1 over duration after delay")
      .Property<&Tweener::method, &Tweener::Setmethod>("method")
      .Doc("the easing of the factor (a Tweener.Method)")
      .Property<&Tweener::style, &Tweener::Setstyle>("style")
      .Doc("what happens at the end: stop, wrap around or turn back (a Tweener.Style)")
      .Property<&Tweener::ignoreTimeScale, &Tweener::SetignoreTimeScale>("ignoreTimeScale")
      .Doc("whether the tween runs on unscaled time")
      .Field<&Tweener::AnimCoordType>("AnimCoordType")
      .Doc("a coordinate type kept for script code; the tweens do not read it")
      .Property<&Tweener::duration, &Tweener::Setduration>("duration")
      .Doc("seconds from 0 to 1")
      .Property<&Tweener::delay, &Tweener::Setdelay>("delay")
      .Doc("seconds to wait before the run starts")
      .Property<&Tweener::steeperCurves, &Tweener::SetsteeperCurves>("steeperCurves")
      .Doc("whether the ease-in and ease-out curves are steeper")
      .Field<&Tweener::tweenGroup>("tweenGroup")
      .Doc("the group of the tween; Begin uses the first tween of group 0")
      .Field<&Tweener::AutoPlay>("AutoPlay")
      .Doc("a flag kept for script code; the tweens do not read it")
      .Field<&Tweener::callWhenFinished>("callWhenFinished")
      .Doc("the message sent to eventReceiver's components with the tween when a Once run ends")
      .Property<&EventReceiver, &SetEventReceiver>("eventReceiver")
      .Doc("the object whose components get the callWhenFinished message, or nil")
      .Property<&FinishedCount>("onFinished")
      .Doc("the number of finish callbacks; assigning a function replaces them, assigning nil clears them")
      .Raw("onFinished", ScriptMember::Kind::Setter, &SetOnFinishedField, 1, {"fun(tween)?"})
      .Doc("assigning a function replaces the finish callbacks, assigning nil clears them")
      .Raw("SetOnFinished", ScriptMember::Kind::Method, &WithCallback<&ApplySet>, 1, {"fun(tween)"})
      .Doc("makes `del` the only finish callback; it is called with the tween", {"del"})
      .Raw("AddOnFinished", ScriptMember::Kind::Method, &WithCallback<&ApplyAdd>, 1, {"fun(tween)"})
      .Doc("adds `del` as a finish callback (once, however often it is added)", {"del"})
      .Raw("RemoveOnFinished", ScriptMember::Kind::Method, &WithCallback<&ApplyRemove>, 1, {"fun(tween)"})
      .Doc("removes the finish callback `del`", {"del"})
      .Property<&Tweener::amountPerDelta>("amountPerDelta")
      .Doc("the factor change per second (1 / duration); negative while playing in reverse")
      .Property<&Tweener::tweenFactor, &Tweener::SettweenFactor>("tweenFactor")
      .Doc("the factor of the run, 0 to 1 (set values are clamped)")
      .Property<&Tweener::direction>("direction")
      .Doc("Forward or Reverse, from the sign of amountPerDelta")
      .Method<&PlayDefault>("Play")
      .Doc("plays forward: enables the tween and updates it once now")
      .Method<&PlayWith>("Play")
      .Doc("plays forward or in reverse: enables the tween and updates it once now", {"forward"})
      .Method<&Tweener::PlayForward>("PlayForward")
      .Doc("plays forward, as Play(true)")
      .Method<&Tweener::PlayReverse>("PlayReverse")
      .Doc("plays in reverse, as Play(false)")
      .Method<&Tweener::Toggle>("Toggle")
      .Doc("reverses the direction (forward when at the start) and enables the tween")
      .Method<&Tweener::ResetToBeginning>("ResetToBeginning")
      .Doc("goes back to the start of the current direction, with the delay again, and samples it")
      .Method<&Tweener::PlayTween>("PlayTween")
      .Doc("ResetToBeginning, then Play(true)")
      .Method<&Tweener::Sample>("Sample")
      .Doc("applies the eased value of `factor` to the target now", {"factor", "isFinished"})
      .Method<&Tweener::SetStartToCurrentValue>("SetStartToCurrentValue")
      .Doc("makes the current value the start (`from`)")
      .Method<&Tweener::SetEndToCurrentValue>("SetEndToCurrentValue")
      .Doc("makes the current value the end (`to`)")
      .Method<&Tweener::Reset>("Reset")
      .Doc("sets both ends to the current value, unless the run has started")
      .Method<&Tweener::UpdateTween>("UpdateTween")
      .Doc("runs one frame update now, outside the frame's pass")
      .Static<&Tweener::Ease>("Ease")
      .Doc("the eased value of `factor` (clamped to 0..1) for `method`, before any curve", {"method", "steeper", "factor"})
      .Static<&Tweener::Bounce>("Bounce")
      .Doc("the bounce curve at `x`", {"x"})
      .StaticProperty<&Current>("current")
      .Doc("the tween whose finish is being reported, while the report runs; else nil")
      .Static<&BeginOf>("Begin")
      .Doc("the first group-0 `type` tween on `go` (added if none), enabled for a Once run", {"type", "go", "duration"});
}
