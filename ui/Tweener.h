#pragma once
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "platform/anim/AnimationCurve.h"
#include "platform/core/Component.h"
#include "platform/core/Delegate.h"
#include "platform/core/Handle.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"

// Base of the tweens: moves a factor from 0 to 1 over `duration` after `delay`, eases it and
// hands it to OnUpdate. Once runs stop at the end, disable the component and send the finish
// message `callWhenFinished` to the components of `eventReceiver` (with the tween as argument),
// then call the onFinished callbacks; Loop runs wrap around; PingPong runs turn back.
// The frame update runs every frame tick while enabled, and also in the first-frame step.
class Tweener : public Component {
  SHELL_OBJECT_TYPE(Tweener)

 public:
  enum class Method { Linear = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3, BounceIn = 4, BounceOut = 5 };
  enum class Style { Once = 0, Loop = 1, PingPong = 2 };
  enum class Direction { Reverse = -1, Toggle = 0, Forward = 1 };
  enum class CoordinateType { Local = 0, World = 1 };
  using VoidDelegate = Delegate<void(Tweener*)>;

  // The tween whose finish is being reported, while the report runs.
  static inline Tweener* current = nullptr;

  // The fields the frame update reads come first, next to the run's state, so that one tween's
  // update touches as few cache lines as possible.
  Method method = Method::Linear;
  Style style = Style::Once;
  bool ignoreTimeScale = true;
  bool steeperCurves = false;
  float duration = 1.0f;
  float delay = 0;

 private:
  bool mStarted = false;
  float mStartTime = 0;
  float mDuration = 0;
  float mAmountPerDelta = 1000;
  float mFactor = 0;

 public:
  std::optional<AnimationCurve> animationCurve = AnimationCurve::Identity();
  CoordinateType AnimCoordType = CoordinateType::Local;  // for script code; the tweens do not read it
  int tweenGroup = 0;
  bool AutoPlay = true;  // for script code; the tweens do not read it
  DelegateList<void(Tweener*)> onFinished;
  Handle<SceneObject> eventReceiver;
  std::string callWhenFinished;

  float amountPerDelta() {
    if (mDuration != duration) {
      mDuration = duration;
      const float magnitude = duration > 0 ? 1.0f / duration : 1000.0f;
      mAmountPerDelta = mAmountPerDelta < 0 ? -magnitude : magnitude;
    }
    return mAmountPerDelta;
  }
  float tweenFactor() const { return mFactor; }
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

  // The frame update (public for benchmarks and drivers that step tweens themselves).
  void UpdateTween() {
    StepRun([this](float value, bool isFinished) { OnUpdate(value, isFinished); });
  }

 protected:
  // One frame of the run: advances the factor and hands the eased value to `apply` (the concrete
  // tweens' frame ticks pass their own update, so the hot path makes no virtual call), then ends
  // a finished Once run: disabled, finish message, onFinished.
  template <class Apply>
  void StepRun(Apply&& apply) {
    const Advance advance = AdvanceFactor();
    if (advance == Advance::Wait) return;
    apply(EasedFactor(mFactor), advance == Advance::Finish);
    if (advance == Advance::Finish) EndRun();
  }
  // The eased value of a factor, through the curve; what OnUpdate receives.
  float EasedFactor(float factor) const {
    float v = method == Method::Linear ? std::clamp(factor, 0.0f, 1.0f) : Ease(method, steeperCurves, factor);
    if (animationCurve) v = animationCurve->Evaluate(v);
    return v;
  }

  void Started() override { UpdateTween(); }
  void Tick() override { UpdateTween(); }
  void Disabled() override { mStarted = false; }
  virtual void OnUpdate(float factor, bool isFinished) = 0;

 private:
  enum class Advance { Wait, Sample, Finish };
  // Moves the factor by this frame's time; Finish when a Once run has reached its end.
  Advance AdvanceFactor() {
    const float delta = ignoreTimeScale ? Time::UnscaledDelta() : Time::Delta();
    const float now = static_cast<float>(ignoreTimeScale ? Time::UnscaledTime() : Time::GameTime());
    if (!mStarted) {
      mStarted = true;
      mStartTime = now + delay;
    }
    if (now < mStartTime) return Advance::Wait;
    mFactor += amountPerDelta() * delta;
    if (style == Style::Loop) {
      if (mFactor > 1) mFactor -= std::floor(mFactor);
    } else if (style == Style::PingPong) {
      if (mFactor > 1) {
        mFactor = 1 - (mFactor - std::floor(mFactor));
        mAmountPerDelta = -mAmountPerDelta;
      } else if (mFactor < 0) {
        mFactor = -mFactor;
        mFactor -= std::floor(mFactor);
        mAmountPerDelta = -mAmountPerDelta;
      }
    }
    if (style == Style::Once && (duration == 0 || mFactor > 1 || mFactor < 0)) {
      // A run of no length ends at its far end, even in a frame too short (or paused) to get there
      // through the factor's step.
      if (duration == 0) mFactor = mAmountPerDelta < 0 ? 0.0f : 1.0f;
      mFactor = std::clamp(mFactor, 0.0f, 1.0f);
      return Advance::Finish;
    }
    return Advance::Sample;
  }
  void EndRun();
  void PrepareBegin(float newDuration);
  void Finish();

  DelegateList<void(Tweener*)> mTemp;
};
