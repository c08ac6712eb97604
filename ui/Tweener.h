#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/anim/AnimationCurve.h"
#include "platform/core/Component.h"
#include "platform/core/Delegate.h"
#include "platform/core/Handle.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "ui/TweenRun.h"
#include "ui/TweenSystem.h"

// Base of the tweens: moves a factor from 0 to 1 over `duration` after `delay`, eases it and
// hands it to OnUpdate. Once runs stop at the end, disable the component and send the finish
// message `callWhenFinished` to the components of `eventReceiver` (with the tween as argument),
// then call the onFinished callbacks; Loop runs wrap around; PingPong runs turn back.
// The frame update runs once in the first-frame step and then every frame while the component is
// enabled, driven by the engine's TweenSystem at the start of the frame ticks.
//
// The settings and the state that the frame update reads live in one TweenRun record: while the
// tween runs (enabled, after its first-frame step) in the tween system's array, else in the
// tween. The accessors below reach it wherever it is; script code sees them as fields.
class Tweener : public Component {
  SHELL_OBJECT_TYPE(Tweener)

 public:
  using Method = TweenMethod;
  using Style = TweenStyle;
  enum class Direction { Reverse = -1, Toggle = 0, Forward = 1 };
  enum class CoordinateType { Local = 0, World = 1 };
  using VoidDelegate = Delegate<void(Tweener*)>;

  // The tween whose finish is being reported, while the report runs.
  static inline Tweener* current = nullptr;

  Method method() const { return run().method; }
  void Setmethod(Method value) { run().method = value; }
  Style style() const { return run().style; }
  void Setstyle(Style value) { run().style = value; }
  bool ignoreTimeScale() const { return run().ignoreTimeScale; }
  void SetignoreTimeScale(bool value) { run().ignoreTimeScale = value; }
  bool steeperCurves() const { return run().steeperCurves; }
  void SetsteeperCurves(bool value) { run().steeperCurves = value; }
  float duration() const { return run().duration; }
  void Setduration(float value) { run().duration = value; }
  float delay() const { return run().delay; }
  void Setdelay(float value) { run().delay = value; }
  // Applied after the easing; none skips it. The identity (the default) is not evaluated.
  const std::optional<AnimationCurve>& animationCurve() const { return animationCurve_; }
  void SetanimationCurve(std::optional<AnimationCurve> value);

  CoordinateType AnimCoordType = CoordinateType::Local;  // for script code; the tweens do not read it
  int tweenGroup = 0;
  bool AutoPlay = true;  // for script code; the tweens do not read it
  DelegateList<void(Tweener*)> onFinished;
  Handle<SceneObject> eventReceiver;
  std::string callWhenFinished;

  float amountPerDelta() { return run().AmountPerDelta(); }
  float tweenFactor() const { return run().factor; }
  void SettweenFactor(float value);
  Direction direction() { return amountPerDelta() < 0 ? Direction::Reverse : Direction::Forward; }

  void Play() { Play(true); }
  void Play(bool forward);
  void PlayForward() { Play(true); }
  void PlayReverse() { Play(false); }
  void Toggle();
  void ResetToBeginning();
  void PlayTween();
  void Sample(float factor, bool isFinished) { OnUpdate(EasedFactor(factor), isFinished); }
  void SetOnFinished(VoidDelegate del);
  void AddOnFinished(VoidDelegate del);
  void RemoveOnFinished(const VoidDelegate& del);

  virtual void SetStartToCurrentValue() {}
  virtual void SetEndToCurrentValue() {}
  // What the editor's reset does to a tween that has not started.
  void Reset();

  // The eased value of a factor (clamped to 0..1) for a method, before the curve.
  static float Ease(Method method, bool steeper, float factor);
  static float Bounce(float x);
  // The eased value of a factor through the curve; what OnUpdate receives.
  float EasedFactor(float factor) const;

  // The first T on go of group 0 (adding one when there is none), prepared for a new Once run of
  // `duration` and enabled.
  template <class T>
  static T* Begin(SceneObject* go, float duration) {
    if (go == nullptr || !go->IsAlive()) throw NullReferenceError("Tweener::Begin: the object is missing");
    T* comp = go->GetComponent<T>();
    if (comp != nullptr && comp->tweenGroup != 0) {
      comp = nullptr;
      for (T* t : go->GetComponents<T>()) {
        if (t->tweenGroup == 0) {
          comp = t;
          break;
        }
      }
    }
    if (comp == nullptr) comp = go->AddComponent<T>();
    if (comp == nullptr) {
      Log::Error("Unable to add " + T::StaticType().Name() + " to " + go->name());
      return nullptr;
    }
    comp->PrepareBegin(duration);
    return comp;
  }

  // One frame update now, outside the frame's pass (Play, the first-frame step, drivers).
  void UpdateTween();
  // Whether the tween system advances this tween each frame.
  bool IsRunning() const { return slot_ >= 0; }

 protected:
  // `lane` names the tween system's array for the concrete kind, `step` advances that array.
  Tweener(int lane, TweenSystem::LaneStep step, Vector3 ends);

  TweenRun& run() { return slot_ < 0 ? idle_ : system_->At(lane_, slot_); }
  const TweenRun& run() const { return slot_ < 0 ? idle_ : system_->At(lane_, slot_); }

  void Enabled() override;
  void Started() override;
  void Disabled() override;
  void Destroying() override;
  virtual void OnUpdate(float factor, bool isFinished) = 0;
  std::uint32_t generation() const { return generation_; }

 public:
  ~Tweener() override;

 private:
  friend class TweenSystem;
  void Join();
  void Leave();
  // Disables the tween and reports the finish: message first, then the callbacks.
  void EndRun();
  void PrepareBegin(float newDuration);
  void Finish();
  // A control call changed the run: a finish found earlier in this frame's pass no longer holds.
  void Changed() { ++generation_; }

  TweenRun idle_;  // the record while the tween does not run
  TweenSystem* system_ = nullptr;
  TweenSystem::LaneStep step_;
  int lane_;
  int slot_ = -1;  // the record's place in the system's array while running
  bool begun_ = false;  // the first-frame step has run
  std::uint32_t generation_ = 0;
  std::optional<AnimationCurve> animationCurve_ = AnimationCurve::Identity();
  DelegateList<void(Tweener*)> mTemp;
};
