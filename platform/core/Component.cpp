/*
 * Registers the Component type and connects a component's own state with the engine. SetEnabled
 * and StartRoutine check that state first and then leave the work to the current Engine, while
 * InvokeByName goes through the type's method table.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& Component::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<Component, Object>("Component").AbstractBase().Done();
  return type;
}

Component::~Component() {
  // Takes back this component's share of the per-step counts, if it was counted at all.
  if (countedInSteps_) Engine::NoteStepUsers(steps_, -1);
  Engine::NoteComponentFreed(this);
}

Transform& Component::transform() const { return owner_->transform(); }

bool Component::IsActiveAndEnabled() const {
  return IsAlive() && enabled_ && owner_ != nullptr && owner_->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Engine::NoteTreeChange();
  // The flag is already stored here. A component switched while inactive or before Created keeps
  // the new value, but no enable or disable step runs now.
  if (!IsAlive() || owner_ == nullptr || !owner_->ActiveInHierarchy() || !created_) return;
  Engine& engine = Engine::Current();
  if (enabled) {
    engine.RunEnable(*this);
  } else {
    engine.RunDisable(*this);
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!IsActiveAndEnabled()) {
    Log::Error("a routine cannot start on " + Type().Name() + " of '" +
               (owner_ ? owner_->name() : std::string("?")) + "': it is destroyed, disabled or inactive");
    return RoutineHandle();
  }
  return Engine::Current().StartRoutine(*this, std::move(routine));
}

void Component::StopAllRoutines() { Engine::Current().StopRoutines(*this); }

bool Component::InvokeByName(const std::string& method, std::span<const Value> args) {
  // The lookup uses the name and the number of arguments, so a call with the wrong count finds
  // nothing and returns false.
  const MethodInfo* info = Type().FindMethod(method, static_cast<int>(args.size()));
  if (info == nullptr) return false;
  info->invoke(*this, args);
  return true;
}
