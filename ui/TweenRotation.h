#pragma once
#include "platform/core/MathTypes.h"
#include "platform/core/Transform.h"
#include "ui/TweenOf.h"

// How a rotation tween reads and writes its value: the local rotation, its ends as Euler angles
// (degrees), interpolated angle by angle (the factor clamped to 0..1), or along the shortest arc
// between the two rotations with quaternionLerp.
struct RotationTweenKind {
  using Value = Quaternion;
  static constexpr int LANE = 1;
  static Vector3 Ends() { return {}; }
  static Quaternion Read(const Transform& t, const TweenRun&) { return t.LocalRotation(); }
  static void Write(Transform& t, const TweenRun&, Quaternion q) { t.SetLocalRotation(q); }
  static Vector3 ToEnds(Quaternion q) { return q.EulerAngles(); }
  static Quaternion FromEnds(Vector3 e) { return Quaternion::Euler(e.x, e.y, e.z); }
  // Spherical interpolation, t clamped to 0..1.
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static void Apply(Transform& t, const TweenRun& r, float f);
};

// Tweens the local rotation between two sets of Euler angles (degrees): angle by angle, or along
// the shortest arc between the two rotations with quaternionLerp.
class TweenRotation : public TweenOf<TweenRotation, RotationTweenKind> {
  SHELL_OBJECT_TYPE(TweenRotation)

 public:
  bool quaternionLerp() const { return run().option; }
  void SetquaternionLerp(bool v) { run().option = v; }
  Quaternion rotation() { return value(); }
  void Setrotation(Quaternion q) { SetValue(q); }

  static Quaternion Slerp(Quaternion a, Quaternion b, float t) { return RotationTweenKind::Slerp(a, b, t); }
};
