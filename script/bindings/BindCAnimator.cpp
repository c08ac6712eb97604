// CAnimator: named triggers on its object's animator and the completion callback.
#include "script/bindings/Bindings.h"
#include "script/bindings/CallbackFields.h"
#include "ui/CAnimator.h"

namespace {
// The animator reaches script code as a boxed object (the action(script instance) adapter).
using ValueAction = std::function<void(Value)>;
// Connects a component that fires animator triggers, and reports completion, to script code. The
// order matters: Anim has to be read once before SetTrigger has an effect. AnimationComplete then
// passes the animator to the script function stored here, boxed as an object handle, while nil
// leaves the field empty.
void SetComplete(CAnimator& c, ValueAction f) {
  c.AnimationCompleteCallback = f ? Delegate<void(Animator*)>([f](Animator* a) { f(Value(Handle<Object>(a))); })
                                  : Delegate<void(Animator*)>();
}
// Reading the field gives this boolean and not the function that was set.
bool IsSet(const CAnimator& c) { return static_cast<bool>(c.AnimationCompleteCallback); }
}  // namespace

void BindCAnimator() {
  ScriptBinding<CAnimator> b;
  b.Summary("fires named triggers on its object's animator (looked up on the first read of Anim)")
      .Property<&CAnimator::Anim>("Anim")
      .Doc("the animator of its object, looked up on the first read; nil if there is none")
      .Method<&CAnimator::SetTrigger>("SetTrigger")
      .Doc("fires `trigger` on the animator (nothing before Anim was first read)", {"trigger"})
      .Method<&CAnimator::AnimationComplete>("AnimationComplete")
      .Doc("calls AnimationCompleteCallback with the animator");
  // The macro takes the binding by name, so the chain ends above and the text for this field
  // follows as a separate call.
  SHELL_CALLBACK_FIELD(b, CAnimator, ValueAction, &IsSet, &SetComplete, "AnimationCompleteCallback");
  b.Doc("a function called with the animator from AnimationComplete; nil clears it; reads whether one is set");
}
