#pragma once
#include "platform/core/MathTypes.h"
#include "platform/core/Transform.h"
#include "ui/TweenOf.h"

// How a position tween reads and writes its value: the world position with worldSpace, else the
// local one.
struct PositionTweenKind {
  using Value = Vector3;
  static constexpr int LANE = 0;
  static Vector3 Ends() { return {}; }
  static Vector3 Read(const Transform& t, const TweenRun& r) { return r.option ? t.Position() : t.LocalPosition(); }
  static void Write(Transform& t, const TweenRun& r, Vector3 v) {
    if (r.option) {
      t.SetPosition(v);
    } else {
      t.SetLocalPosition(v);
    }
  }
  static Vector3 ToEnds(Vector3 v) { return v; }
  static Vector3 FromEnds(Vector3 v) { return v; }
  static void Apply(Transform& t, const TweenRun& r, float f) { Write(t, r, r.from * (1 - f) + r.to * f); }
};

// Tweens the position: the world position with worldSpace, else the local one.
class TweenPosition : public TweenOf<TweenPosition, PositionTweenKind> {
  SHELL_OBJECT_TYPE(TweenPosition)

 public:
  bool worldSpace() const { return run().option; }
  void SetworldSpace(bool v) { run().option = v; }
  Vector3 position() { return value(); }
  void Setposition(Vector3 v) { SetValue(v); }

  using TweenOf::Begin;
  static TweenPosition* Begin(SceneObject* go, float duration, Vector3 pos, bool worldSpace);
};
