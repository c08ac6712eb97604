/*
 * Declares a tween that reads and writes its object's local scale through one cached transform,
 * with the base class driving it by factor.
 */
#pragma once
#include "platform/core/MathTypes.h"
#include "platform/core/Transform.h"
#include "ui/Tweener.h"

// Tweens the local scale.
class TweenScale : public Tweener {
  SHELL_OBJECT_TYPE(TweenScale)

 public:
  // Both ends default to full size, so a tween whose ends were left unset does not shrink the
  // object to nothing.
  Vector3 from = Vector3::One();
  Vector3 to = Vector3::One();

  Transform& cachedTransform();
  Vector3 value();
  void SetValue(Vector3 v);
  Vector3 scale() { return value(); }
  void Setscale(Vector3 v) { SetValue(v); }

  static TweenScale* Begin(SceneObject* go, float duration, Vector3 scale);

  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }
  // Writes the stored end directly, leaving the tween's factor and running state alone.
  void SetCurrentValueToStart() { SetValue(from); }
  void SetCurrentValueToEnd() { SetValue(to); }

 protected:
  void Tick() override;
  void OnUpdate(float factor, bool isFinished) override;

 private:
  void Apply(float factor);
  // The object's own transform, which lives exactly as long as this component does.
  Transform* mTrans = nullptr;
};
