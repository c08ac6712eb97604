#pragma once
#include "platform/core/MathTypes.h"
#include "platform/core/Transform.h"
#include "ui/Tweener.h"

// Tweens the local rotation between two sets of Euler angles (degrees): angle by angle, or along
// the shortest arc between the two rotations with quaternionLerp.
class TweenRotation : public Tweener {
  SHELL_OBJECT_TYPE(TweenRotation)

 public:
  Vector3 from{};
  Vector3 to{};
  bool quaternionLerp = false;

  Transform& cachedTransform();
  Quaternion value();
  void SetValue(Quaternion q);
  Quaternion rotation() { return value(); }
  void Setrotation(Quaternion q) { SetValue(q); }

  static TweenRotation* Begin(SceneObject* go, float duration, Quaternion rot);
  // Spherical interpolation, t clamped to 0..1.
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);

  void SetStartToCurrentValue() override { from = value().EulerAngles(); }
  void SetEndToCurrentValue() override { to = value().EulerAngles(); }
  void SetCurrentValueToStart() { SetValue(Quaternion::Euler(from.x, from.y, from.z)); }
  void SetCurrentValueToEnd() { SetValue(Quaternion::Euler(to.x, to.y, to.z)); }

 protected:
  void Tick() override;
  void OnUpdate(float factor, bool isFinished) override;

 private:
  void Apply(float factor);
  // The object's own transform, which lives exactly as long as this component does.
  Transform* mTrans = nullptr;
};
