/*
 * Turns an object's local rotation from one set of Euler angles to another. Frame ticks and Sample
 * both end in Apply, which either blends the three angles separately or converts both ends to
 * quaternions and calls Slerp. The ends are stored as angles in both modes, so Begin converts the
 * quaternions it reads and receives.
 */
#include "ui/TweenRotation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/TypeRegistry.h"
#include "platform/ui/UIValueText.h"

const TypeInfo& TweenRotation::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<TweenRotation, Tweener>("TweenRotation")
                                    .Field("from", &TweenRotation::from)
                                    .Field("to", &TweenRotation::to)
                                    .Field("quaternionLerp", &TweenRotation::quaternionLerp)
                                    .Method("SetCurrentValueToStart", &TweenRotation::SetCurrentValueToStart)
                                    .Method("SetCurrentValueToEnd", &TweenRotation::SetCurrentValueToEnd)
                                    .Done();
  return type;
}

Transform& TweenRotation::cachedTransform() {
  if (mTrans == nullptr) mTrans = &transform();
  return *mTrans;
}

Quaternion TweenRotation::value() { return cachedTransform().LocalRotation(); }

void TweenRotation::SetValue(Quaternion q) { cachedTransform().SetLocalRotation(q); }

Quaternion TweenRotation::Slerp(Quaternion a, Quaternion b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // The shorter way round: q and -q are the same rotation.
  if (dot < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    // With the sign flipped as well, dot is not negative and the angle below is at most a quarter
    // turn.
    dot = -dot;
  }
  float wa = 1 - t;
  float wb = t;
  // For nearly equal rotations the sine in the divisor approaches zero, so the plain weights 1 - t
  // and t are kept. Otherwise, with dot 0.7071 and t 0.5, the angle is 0.785 and both weights are
  // 0.3827 / 0.7071 = 0.541.
  if (dot < 0.9995f) {
    const float angle = std::acos(std::min(dot, 1.0f));
    const float s = std::sin(angle);
    wa = std::sin((1 - t) * angle) / s;
    wb = std::sin(t * angle) / s;
  }
  Quaternion q{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // The linear weights do not keep unit length, hence the rescaling; a zero quaternion is returned
  // unchanged instead of dividing by zero.
  if (length > 0) q = {q.x / length, q.y / length, q.z / length, q.w / length};
  return q;
}

void TweenRotation::OnUpdate(float factor, bool isFinished) {
  (void)isFinished;
  Apply(factor);
}

void TweenRotation::Tick() {
  StepRun([this](float factor, bool) { Apply(factor); });
}

void TweenRotation::Apply(float factor) {
  if (quaternionLerp) {
    SetValue(Slerp(Quaternion::Euler(from.x, from.y, from.z), Quaternion::Euler(to.x, to.y, to.z), factor));
    return;
  }
  const float f = std::clamp(factor, 0.0f, 1.0f);
  const auto lerp = [f](float a, float b) { return a + (b - a) * f; };
  // Each angle runs straight between its numbers: 350 to 10 degrees passes 180 halfway, whereas
  // the quaternion branch covers the 20 degrees through 0.
  SetValue(Quaternion::Euler(lerp(from.x, to.x), lerp(from.y, to.y), lerp(from.z, to.z)));
}

TweenRotation* TweenRotation::Begin(SceneObject* go, float duration, Quaternion rot) {
  TweenRotation* comp = Tweener::Begin<TweenRotation>(go, duration);
  if (comp == nullptr) return nullptr;
  comp->from = comp->value().EulerAngles();
  comp->to = rot.EulerAngles();
  if (duration <= 0) {
    comp->Sample(1, true);
    comp->SetEnabled(false);
  }
  return comp;
}
