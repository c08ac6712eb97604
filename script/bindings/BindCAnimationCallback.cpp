// CAnimationCallback: relays animation events to callback fields that script code sets.
#include "script/bindings/Bindings.h"
#include "script/bindings/CallbackFields.h"
#include "ui/CAnimationCallback.h"

namespace {
using Action = std::function<void()>;
using StringAction = std::function<void(std::string)>;
using FloatAction = std::function<void(float)>;
// Numbers and objects reach script code as boxed values (the action(script instance) adapter).
using ValueAction = std::function<void(Value)>;

// Lets script code receive animation events through five callback fields, one for each kind of
// argument. A setter turns the script function into the delegate type its field holds, and the
// matching On... method then calls that delegate. An empty function clears the field, and reading
// a field tells only whether it is set, not which function it holds.
void SetPlain(CAnimationCallback& c, Action f) {
  c.AnimationCallback = f ? Delegate<void()>(std::move(f)) : Delegate<void()>();
}
// The field passes its text by reference while the script function takes it by value, so a lambda
// joins the two and copies the text for each call.
void SetStr(CAnimationCallback& c, StringAction f) {
  // The test for an empty function matters: the lambda around it would still count as a callable,
  // and calling it would throw std::bad_function_call.
  c.AnimationCallbackStr = f ? Delegate<void(const std::string&)>([f](const std::string& s) { f(s); })
                             : Delegate<void(const std::string&)>();
}
// The number is boxed as a Value on each call, because this field shares its function type with
// the object field.
void SetInt(CAnimationCallback& c, ValueAction f) {
  c.AnimationCallbackInt = f ? Delegate<void(int)>([f](int v) { f(Value(v)); }) : Delegate<void(int)>();
}
void SetFloat(CAnimationCallback& c, FloatAction f) {
  c.AnimationCallbackFloat = f ? Delegate<void(float)>(std::move(f)) : Delegate<void(float)>();
}
// The lambda owns the handle it receives, so it can move it into the boxed value.
void SetObj(CAnimationCallback& c, ValueAction f) {
  c.AnimationCallbackObj = f ? Delegate<void(Handle<Object>)>([f](Handle<Object> o) { f(Value(std::move(o))); })
                             : Delegate<void(Handle<Object>)>();
}
// One template covers the five fields: the member pointer picks the field at compile time, and the
// delegate's own test says whether it is set.
template <auto Field>
bool IsSet(const CAnimationCallback& c) { return static_cast<bool>(c.*Field); }
// Script code passes a plain object pointer, which is wrapped here in the handle the event method
// expects.
void OnObj(CAnimationCallback& c, Object* o) { c.OnAnimationCallbackObj(Handle<Object>(o)); }
}  // namespace

void BindCAnimationCallback() {
  // The binding is a named variable because SHELL_CALLBACK_FIELD takes it as an argument and so
  // cannot be part of a chain of calls.
  ScriptBinding<CAnimationCallback> b;
  b.Summary("relays its object's animation events to the AnimationCallback... fields");
  SHELL_CALLBACK_FIELD(b, CAnimationCallback, Action, &IsSet<&CAnimationCallback::AnimationCallback>, &SetPlain,
                       "AnimationCallback");
  // Describes the field added just above, so each Doc must stay directly after its macro.
  b.Doc("a function called by OnAnimationCallback; nil clears it; reads whether one is set");
  SHELL_CALLBACK_FIELD(b, CAnimationCallback, StringAction, &IsSet<&CAnimationCallback::AnimationCallbackStr>,
                       &SetStr, "AnimationCallbackStr");
  b.Doc("a function called with the text of OnAnimationCallbackStr; nil clears it; reads whether one is set");
  SHELL_CALLBACK_FIELD(b, CAnimationCallback, ValueAction, &IsSet<&CAnimationCallback::AnimationCallbackInt>,
                       &SetInt, "AnimationCallbackInt");
  b.Doc("a function called with the number of OnAnimationCallbackInt; nil clears it; reads whether one is set");
  SHELL_CALLBACK_FIELD(b, CAnimationCallback, FloatAction, &IsSet<&CAnimationCallback::AnimationCallbackFloat>,
                       &SetFloat, "AnimationCallbackFloat");
  b.Doc("a function called with the number of OnAnimationCallbackFloat; nil clears it; reads whether one is set");
  SHELL_CALLBACK_FIELD(b, CAnimationCallback, ValueAction, &IsSet<&CAnimationCallback::AnimationCallbackObj>,
                       &SetObj, "AnimationCallbackObj");
  b.Doc("a function called with the object of OnAnimationCallbackObj; nil clears it; reads whether one is set");
  b.Method<&CAnimationCallback::OnAnimationCallback>("OnAnimationCallback")
      .Doc("the animation event without an argument: calls AnimationCallback")
      .Method<&CAnimationCallback::OnAnimationCallbackStr>("OnAnimationCallbackStr")
      .Doc("the animation event with a text: calls AnimationCallbackStr with `name`", {"name"})
      .Method<&CAnimationCallback::OnAnimationCallbackInt>("OnAnimationCallbackInt")
      .Doc("the animation event with an integer: calls AnimationCallbackInt with `v`", {"v"})
      .Method<&CAnimationCallback::OnAnimationCallbackFloat>("OnAnimationCallbackFloat")
      .Doc("the animation event with a number: calls AnimationCallbackFloat with `v`", {"v"})
      .Method<&OnObj>("OnAnimationCallbackObj")
      .Doc("the animation event with an object: calls AnimationCallbackObj with `v`", {"v"});
}
