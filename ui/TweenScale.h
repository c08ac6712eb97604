/*
 * Binds the shared tween template to a transform's local scale, used as it is for both the value
 * and the ends.
 */
#pragma once
#include "platform/core/MathTypes.h"
#include "platform/core/Transform.h"
#include "ui/TweenOf.h"

// How a scale tween reads and writes its value: the local scale.
struct ScaleTweenKind {
  using Value = Vector3;
  static constexpr int LANE = 2;
  // Ends of one keep an unconfigured tween at normal size; zeros would collapse the object.
  static Vector3 Ends() { return Vector3::One(); }
  static Vector3 Read(const Transform& t, const TweenRun&) { return t.LocalScale(); }
  static void Write(Transform& t, const TweenRun&, Vector3 v) { t.SetLocalScale(v); }
  static Vector3 ToEnds(Vector3 v) { return v; }
  static Vector3 FromEnds(Vector3 v) { return v; }
  // The factor is not clamped: from 1 to 2, a curve value of 1.2 gives 2.2.
  static void Apply(Transform& t, const TweenRun& r, float f) { t.SetLocalScale(r.from * (1 - f) + r.to * f); }
};

// Tweens the local scale.
class TweenScale : public TweenOf<TweenScale, ScaleTweenKind> {
  SHELL_OBJECT_TYPE(TweenScale)

 public:
  Vector3 scale() { return value(); }
  void Setscale(Vector3 v) { SetValue(v); }
};
