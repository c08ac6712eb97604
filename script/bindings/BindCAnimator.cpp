// CAnimator: named triggers on its object's animator and the completion callback.
#include "script/bindings/Bindings.h"
#include "script/bindings/CallbackFields.h"
#include "ui/CAnimator.h"

namespace {
// The animator reaches script code as a boxed object (the action(script instance) adapter).
using ValueAction = std::function<void(Value)>;
void SetComplete(CAnimator& c, ValueAction f) {
  c.AnimationCompleteCallback = f ? Delegate<void(Animator*)>([f](Animator* a) { f(Value(Handle<Object>(a))); })
                                  : Delegate<void(Animator*)>();
}
bool IsSet(const CAnimator& c) { return static_cast<bool>(c.AnimationCompleteCallback); }
}  // namespace

void BindCAnimator() {
  ScriptBinding<CAnimator> b;
  b.Summary("fires named triggers on its object's animator (looked up on the first read of Anim)")
      .Property<&CAnimator::Anim>("Anim")
      .Method<&CAnimator::SetTrigger>("SetTrigger")
      .Method<&CAnimator::AnimationComplete>("AnimationComplete");
  SHELL_CALLBACK_FIELD(b, CAnimator, ValueAction, &IsSet, &SetComplete, "AnimationCompleteCallback");
}
