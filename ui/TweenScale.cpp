/*
 * Grows or shrinks an object by blending its local scale between two vectors. Both the frame tick
 * and Sample end in Apply, and the base class supplies the eased factor and the timing.
 */
#include "ui/TweenScale.h"

#include "platform/core/TypeRegistry.h"
#include "platform/ui/UIValueText.h"

const TypeInfo& TweenScale::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<TweenScale, Tweener>("TweenScale")
                                    .Field("from", &TweenScale::from)
                                    .Field("to", &TweenScale::to)
                                    .Method("SetCurrentValueToStart", &TweenScale::SetCurrentValueToStart)
                                    .Method("SetCurrentValueToEnd", &TweenScale::SetCurrentValueToEnd)
                                    .Done();
  return type;
}

Transform& TweenScale::cachedTransform() {
  if (mTrans == nullptr) mTrans = &transform();
  return *mTrans;
}

Vector3 TweenScale::value() { return cachedTransform().LocalScale(); }

void TweenScale::SetValue(Vector3 v) { cachedTransform().SetLocalScale(v); }

void TweenScale::Apply(float factor) {
  // Unclamped: from 1 to 2, a curve value of 1.1 gives -0.1 + 2.2 = 2.1, an overshoot.
  SetValue(from * (1 - factor) + to * factor);
}

void TweenScale::OnUpdate(float factor, bool isFinished) {
  (void)isFinished;
  Apply(factor);
}

void TweenScale::Tick() {
  StepRun([this](float factor, bool) { Apply(factor); });
}

TweenScale* TweenScale::Begin(SceneObject* go, float duration, Vector3 scale) {
  TweenScale* comp = Tweener::Begin<TweenScale>(go, duration);
  if (comp == nullptr) return nullptr;
  // The run starts from whatever scale the object has now, so starting again midway causes no
  // jump.
  comp->from = comp->value();
  comp->to = scale;
  if (duration <= 0) {
    // A run without length is applied at once and raises no finish callbacks.
    comp->Sample(1, true);
    comp->SetEnabled(false);
  }
  return comp;
}
