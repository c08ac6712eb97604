/*
 * Moves an object's transform in a straight line between two points as the base class advances its
 * factor. Frame ticks go through StepRun and Sample goes through OnUpdate, but both end in Apply,
 * so a change to the blending belongs there. The space flag decides which position is read and
 * written.
 */
#include "ui/TweenPosition.h"

#include "platform/core/TypeRegistry.h"
#include "platform/ui/UIValueText.h"

const TypeInfo& TweenPosition::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<TweenPosition, Tweener>("TweenPosition")
                                    .Field("from", &TweenPosition::from)
                                    .Field("to", &TweenPosition::to)
                                    .Field("worldSpace", &TweenPosition::worldSpace)
                                    .Method("SetCurrentValueToStart", &TweenPosition::SetCurrentValueToStart)
                                    .Method("SetCurrentValueToEnd", &TweenPosition::SetCurrentValueToEnd)
                                    .Done();
  return type;
}

Transform& TweenPosition::cachedTransform() {
  if (mTrans == nullptr) mTrans = &transform();
  return *mTrans;
}

Vector3 TweenPosition::value() { return worldSpace ? cachedTransform().Position() : cachedTransform().LocalPosition(); }

void TweenPosition::SetValue(Vector3 v) {
  if (worldSpace) {
    cachedTransform().SetPosition(v);
  } else {
    cachedTransform().SetLocalPosition(v);
  }
}

void TweenPosition::Apply(float factor) {
  // From x 10 to x 30, a factor of 0.25 gives 7.5 + 7.5 = 15. The factor is not clamped here, so a
  // curve that leaves 0..1 carries the position past its ends.
  SetValue(from * (1 - factor) + to * factor);
}

void TweenPosition::OnUpdate(float factor, bool isFinished) {
  (void)isFinished;
  Apply(factor);
}

void TweenPosition::Tick() {
  StepRun([this](float factor, bool) { Apply(factor); });
}

TweenPosition* TweenPosition::Begin(SceneObject* go, float duration, Vector3 pos) {
  TweenPosition* comp = Tweener::Begin<TweenPosition>(go, duration);
  if (comp == nullptr) return nullptr;
  // This overload leaves worldSpace as the component has it, so on a reused tween pos is taken in
  // that space.
  comp->from = comp->value();
  comp->to = pos;
  if (duration <= 0) {
    // Jumps to the end without a run; EndRun is not involved, so no finish message or callback
    // follows.
    comp->Sample(1, true);
    comp->SetEnabled(false);
  }
  return comp;
}

TweenPosition* TweenPosition::Begin(SceneObject* go, float duration, Vector3 pos, bool worldSpace) {
  TweenPosition* comp = Tweener::Begin<TweenPosition>(go, duration);
  if (comp == nullptr) return nullptr;
  comp->worldSpace = worldSpace;
  // value() depends on worldSpace, so the flag has to be set before the start is read.
  comp->from = comp->value();
  comp->to = pos;
  if (duration <= 0) {
    comp->Sample(1, true);
    comp->SetEnabled(false);
  }
  return comp;
}
