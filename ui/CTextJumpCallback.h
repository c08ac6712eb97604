#pragma once
#include <cstdint>
#include <random>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Delegate.h"
#include "platform/core/Handle.h"
#include "platform/ui/Text.h"
#include "ui/CAnimator.h"

// Drives a jumping text label: each time it is enabled it fires one of the triggers "JumpUp1" to
// "JumpUp3" at random (when its CAnimator has looked its animator up), sets the label's text for
// script code, and reports the end of a jump with its own object.
class CTextJumpCallback : public Component {
  SHELL_OBJECT_TYPE(CTextJumpCallback)

 public:
  Delegate<void(SceneObject*)> AnimationCompleteCallback;

  void SetText(const std::string& str);
  void TextAnimationComplete(Animator* animator);

  // The generator of the jump choice, shared by every instance (frame thread only).
  static std::mt19937& Random();

 protected:
  void Created() override;
  void Enabled() override;

 private:
  Handle<CAnimator> anim;
  Handle<Text> text;
};
