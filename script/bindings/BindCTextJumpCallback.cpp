// CTextJumpCallback: a jumping label's text and the end-of-jump callback.
#include "script/bindings/Bindings.h"
#include "script/bindings/CallbackFields.h"
#include "ui/CTextJumpCallback.h"

namespace {
using ObjectAction = std::function<void(SceneObject*)>;
// The signatures match, so the function moves straight into the Delegate. An empty one becomes an
// empty Delegate, which clears the callback and makes IsSet return false.
void SetComplete(CTextJumpCallback& c, ObjectAction f) {
  c.AnimationCompleteCallback = f ? Delegate<void(SceneObject*)>(std::move(f)) : Delegate<void(SceneObject*)>();
}
bool IsSet(const CTextJumpCallback& c) { return static_cast<bool>(c.AnimationCompleteCallback); }
}  // namespace

void BindCTextJumpCallback() {
  ScriptBinding<CTextJumpCallback> b;
  b.Summary("a jumping label: a random jump trigger each time it is enabled, the end reported with its object")
      .Method<&CTextJumpCallback::SetText>("SetText")
      .Doc("sets the label's text to `str`", {"str"})
      .Method<&CTextJumpCallback::TextAnimationComplete>("TextAnimationComplete")
      .Doc("the end of a jump: calls AnimationCompleteCallback with this object", {"animator"});
  SHELL_CALLBACK_FIELD(b, CTextJumpCallback, ObjectAction, &IsSet, &SetComplete, "AnimationCompleteCallback");
  b.Doc("a function called with this object when a jump ends; nil clears it; reads whether one is set");
}
