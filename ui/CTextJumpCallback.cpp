/*
 * Links the CAnimator and the Text found in the object's tree. Created stores both and hooks the
 * animator's completion delegate, Enabled starts a jump, and TextAnimationComplete passes its end
 * on to script code. Enabled relies on the handle that Created fills and does nothing without it.
 */
#include "ui/CTextJumpCallback.h"

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& CTextJumpCallback::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<CTextJumpCallback, Component>("CTextJumpCallback")
                                    .Method("SetText", &CTextJumpCallback::SetText)
                                    .Method("TextAnimationComplete", &CTextJumpCallback::TextAnimationComplete)
                                    .Done();
  return type;
}

std::mt19937& CTextJumpCallback::Random() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

void CTextJumpCallback::Created() {
  if (anim.IsMissing()) anim = Handle<CAnimator>(sceneObject().GetComponentInTree<CAnimator>());
  if (text.IsMissing()) text = Handle<Text>(sceneObject().GetComponentInTree<Text>());
  if (CAnimator* a = anim.get()) {
    // The assignment replaces a callback set on that CAnimator earlier, so it reports to one
    // receiver at a time.
    a->AnimationCompleteCallback = Delegate<void(Animator*)>::Bind(this, &CTextJumpCallback::TextAnimationComplete);
  }
}

void CTextJumpCallback::Enabled() {
  CAnimator* a = anim.get();
  if (a == nullptr) return;
  // Both bounds are included: a draw of 2 fires "JumpUp2".
  std::uniform_int_distribution<int> pick(1, 3);
  const int n = pick(Random());
  a->SetTrigger("JumpUp" + std::to_string(n));
}

void CTextJumpCallback::SetText(const std::string& str) {
  if (Text* t = text.get()) t->SetText(str);
}

void CTextJumpCallback::TextAnimationComplete(Animator* animator) {
  (void)animator;
  if (AnimationCompleteCallback) AnimationCompleteCallback(&sceneObject());
}
