#pragma once
#include <string>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Delegate.h"
#include "platform/core/Handle.h"

// Wraps the animator of its object: fires named triggers and relays the completion animation
// event. The animator is looked up on the first read of Anim; until then SetTrigger does nothing
// and the completion callback receives none.
class CAnimator : public Component {
  SHELL_OBJECT_TYPE(CAnimator)

 public:
  Delegate<void(Animator*)> AnimationCompleteCallback;

  Animator* Anim();
  void SetTrigger(const std::string& trigger);
  // The target of the completion animation event.
  void AnimationComplete();

 private:
  Handle<Animator> anim;
};
