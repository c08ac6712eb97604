#pragma once
#include "platform/core/MathTypes.h"
#include "platform/core/Transform.h"
#include "ui/Tweener.h"

// Tweens the position: the world position with worldSpace, else the local one.
class TweenPosition : public Tweener {
  SHELL_OBJECT_TYPE(TweenPosition)

 public:
  Vector3 from{};
  Vector3 to{};
  bool worldSpace = false;

  Transform& cachedTransform();
  Vector3 value();
  void SetValue(Vector3 v);
  Vector3 position() { return value(); }
  void Setposition(Vector3 v) { SetValue(v); }

  static TweenPosition* Begin(SceneObject* go, float duration, Vector3 pos);
  static TweenPosition* Begin(SceneObject* go, float duration, Vector3 pos, bool worldSpace);

  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }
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
