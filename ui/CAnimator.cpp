/*
 * Keeps a handle to the object's Animator, which Anim fills and the other methods only read.
 */
#include "ui/CAnimator.h"

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& CAnimator::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<CAnimator, Component>("CAnimator")
                                    .Method("Anim", &CAnimator::Anim)
                                    .Method("SetTrigger", &CAnimator::SetTrigger)
                                    .Method("AnimationComplete", &CAnimator::AnimationComplete)
                                    .Done();
  return type;
}

Animator* CAnimator::Anim() {
  // The lookup runs only while the handle reports itself missing; otherwise the stored animator is
  // returned.
  if (anim.IsMissing()) anim = Handle<Animator>(sceneObject().GetComponent<Animator>());
  return anim.get();
}

void CAnimator::SetTrigger(const std::string& trigger) {
  if (Animator* a = anim.get()) a->SetTrigger(trigger);
}

void CAnimator::AnimationComplete() {
  // The pointer is passed on untested, so the callback must check it for null.
  if (AnimationCompleteCallback) AnimationCompleteCallback(anim.get());
}
