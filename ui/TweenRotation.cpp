/*
 * Registers the rotation tween and computes its in-between rotations. Apply receives the eased
 * factor and either blends the two ends as quaternions through Slerp or blends their Euler angles
 * one by one. Both ways clamp the factor, so a curve that overshoots holds the rotation at an end.
 */
#include "ui/TweenRotation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/TypeRegistry.h"
#include "platform/ui/UIValueText.h"

const TypeInfo& TweenRotation::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<TweenRotation, Tweener>("TweenRotation")
                                    .Property("from", &TweenRotation::from, &TweenRotation::Setfrom)
                                    .Property("to", &TweenRotation::to, &TweenRotation::Setto)
                                    .Property("quaternionLerp", &TweenRotation::quaternionLerp, &TweenRotation::SetquaternionLerp)
                                    .Method("SetCurrentValueToStart", &TweenRotation::SetCurrentValueToStart)
                                    .Method("SetCurrentValueToEnd", &TweenRotation::SetCurrentValueToEnd)
                                    .Done();
  return type;
}

Quaternion RotationTweenKind::Slerp(Quaternion a, Quaternion b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // The shorter way round: q and -q are the same rotation.
  if (dot < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    dot = -dot;
  }
  float wa = 1 - t;
  float wb = t;
  // Nearly equal rotations keep the linear weights, because the sine of their angle is close to
  // zero and is divided by below. Otherwise, with dot 0.7071 the angle is 45 degrees, and t = 0.5
  // weighs both ends 0.541.
  if (dot < 0.9995f) {
    const float angle = std::acos(std::min(dot, 1.0f));
    const float s = std::sin(angle);
    wa = std::sin((1 - t) * angle) / s;
    wb = std::sin(t * angle) / s;
  }
  Quaternion q{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
  // The linear weights leave the sum slightly shorter than a unit quaternion.
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (length > 0) q = {q.x / length, q.y / length, q.z / length, q.w / length};
  return q;
}

void RotationTweenKind::Apply(Transform& t, const TweenRun& r, float f) {
  if (r.option) {
    t.SetLocalRotation(Slerp(FromEnds(r.from), FromEnds(r.to), f));
    return;
  }
  f = std::clamp(f, 0.0f, 1.0f);
  // No wrap at 360: from 350 to 10 the halfway angle is 180, the long way round.
  const auto lerp = [f](float a, float b) { return a + (b - a) * f; };
  t.SetLocalRotation(Quaternion::Euler(lerp(r.from.x, r.to.x), lerp(r.from.y, r.to.y), lerp(r.from.z, r.to.z)));
}
