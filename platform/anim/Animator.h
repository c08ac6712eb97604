#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Component.h"

// Plays clips as named states and moves between them on named triggers.
//
// Each frame tick: a set trigger that a transition out of the current state (or out of any state)
// waits for is consumed and the animator enters that transition's target at time 0; then the
// state's time advances by the game frame time × speed, and every event of its clip whose time
// was reached is sent, in time order, as a message by name to the components of this object
// (Component::InvokeByName, so script components answer too). An event that no component takes
// is logged as an error; one whose call fails is logged as an exception where it fires, and the
// clip goes on past it. A looping clip wraps around; a clip that does not loop stops at its
// end, where the state's exit transition (if any) takes it on. Triggers stay set until a
// transition consumes them or ResetTrigger.
class Animator : public Component {
  SHELL_OBJECT_TYPE(Animator)

 public:
  static constexpr const char* ANY_STATE = "*";

  // The first state added is the one the animator starts in. std::invalid_argument for an empty
  // or repeated name or a missing clip.
  void AddState(const std::string& state, std::shared_ptr<const AnimationClip> clip);
  void AddTrigger(const std::string& trigger);
  // From `from` (or ANY_STATE) to `to` when `trigger` is set; the trigger is declared as well.
  void AddTransition(const std::string& from, const std::string& to, const std::string& trigger);
  // From `from` to `to` once `from`'s clip has played to its end (clips that do not loop).
  void AddExitTransition(const std::string& from, const std::string& to);

  // A trigger not declared is reported with a warning and ignored.
  void SetTrigger(const std::string& trigger);
  void ResetTrigger(const std::string& trigger);
  bool IsTriggerSet(const std::string& trigger) const { return setTriggers_.count(trigger) != 0; }
  bool HasTrigger(const std::string& trigger) const { return triggers_.count(trigger) != 0; }

  // Enters the state at time 0 now (no events are sent until the next tick); a warning for an
  // unknown state.
  void Play(const std::string& state);
  // Empty before the first tick of an animator with states.
  const std::string& CurrentState() const { return current_; }
  float StateTime() const { return time_; }
  float speed = 1;

 protected:
  void Tick() override;

 private:
  struct State {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    std::string exitTo;
  };
  struct Transition {
    std::string from, to, trigger;
  };
  const State* Find(const std::string& name) const;
  void Enter(const std::string& state);
  // Sends the events with time in [from, to) (to included at the clip's end).
  void SendEvents(const AnimationClip& clip, float from, float to, bool includeEnd);
  // Calls the event's method on every component of this object; false when none has it.
  bool SendEvent(const AnimationClip& clip, const AnimationEvent& event);

  std::vector<State> states_;
  std::vector<Transition> transitions_;
  std::set<std::string> triggers_;
  std::set<std::string> setTriggers_;
  std::string current_;
  float time_ = 0;
  bool finished_ = false;
};
