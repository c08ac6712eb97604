#pragma once
#include <concepts>
#include <cstdint>
#include <span>
#include <string>

#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/Value.h"

class SceneObject;
class Transform;

// A behaviour attached to a scene object. Life steps, in order: Created (once, when the object is
// first active in the hierarchy), Enabled, Started (before the first Tick), Tick / FixedTick /
// GuiPass every frame while active and enabled, Disabled, Destroying (once, if Created ran).
class Component : public Object {
  SHELL_OBJECT_TYPE(Component)

 public:
  Component() = default;
  ~Component() override;

  SceneObject& sceneObject() const { return *owner_; }
  Transform& transform() const;

  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, and its object active in the hierarchy.
  bool IsActiveAndEnabled() const;

  // Runs the routine at once up to its first suspension; it then resumes in the frame loop until it
  // ends, is stopped, or this component is destroyed or its object deactivated.
  RoutineHandle StartRoutine(Routine routine);
  void StopAllRoutines();

  // Calls the method registered under this name with these arguments (the type registry's method
  // table). Returns false when this component has no such method. Script components override it to
  // answer through their script instance.
  virtual bool InvokeByName(const std::string& method, std::span<const Value> args);

  // The per-frame steps (Tick, FixedTick, GuiPass) a class overrides, as a set of bits. A step a
  // class leaves at the empty default does nothing, so the frame phases pass its components by.
  enum StepBits : std::uint8_t { kTickStep = 1, kFixedTickStep = 2, kGuiPassStep = 4, kAllSteps = 7 };
  // Known only where the concrete type is (SceneObject makes every component through this).
  // A step counts as overridden unless T's member is provably Component's own; an override that
  // T declares private or protected is not accessible here, which also counts as overridden.
  template <class T>
  static constexpr std::uint8_t StepsOf() {
    std::uint8_t steps = 0;
    if constexpr (!requires { { &T::Tick } -> std::same_as<void (Component::*)()>; }) steps |= kTickStep;
    if constexpr (!requires { { &T::FixedTick } -> std::same_as<void (Component::*)()>; }) steps |= kFixedTickStep;
    if constexpr (!requires { { &T::GuiPass } -> std::same_as<void (Component::*)()>; }) steps |= kGuiPassStep;
    return steps;
  }

 protected:
  virtual void Created() {}
  virtual void Enabled() {}
  virtual void Started() {}
  virtual void Tick() {}
  virtual void FixedTick() {}
  virtual void GuiPass() {}
  virtual void Disabled() {}
  virtual void Destroying() {}

 private:
  friend class SceneObject;
  friend class Engine;
  friend class DeferredDestruction;
  friend class FrameSteps;
  friend class RoutineScheduler;

  SceneObject* owner_ = nullptr;
  std::uint8_t steps_ = kAllSteps;  // components made outside SceneObject are run for every step
  // A copy of owner_->ActiveInHierarchy(), kept by SceneObject, so that the frame phases check a
  // component without touching its object.
  bool ownerActive_ = false;
  bool countedInSteps_ = false;     // counted in the engine's per-step user counts (see SceneObject::MakeComponent)
  bool enabled_ = true;
  bool created_ = false;       // Created has run
  bool inEnabledState_ = false;  // Enabled has run and Disabled has not since
  bool started_ = false;
  bool destroyingDone_ = false;
  // Callbacks and routine steps of this component under way (frame thread).
  mutable int callbacksRunning_ = 0;
};
