/*
 * Runs a small state machine over named clips and sends each clip's timed events to the components
 * of the same object. States must be added before the transitions that name them, or the
 * transition is refused. Setting a trigger only records it; Tick consumes at most one per frame,
 * then advances the time and hands half-open time ranges to SendEvents. Receivers run in the
 * middle of a tick and may add states or destroy the animator, so Tick relies on copies and a weak
 * handle from then on.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& Animator::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<Animator, Component>("Animator")
                                    .Field("speed", &Animator::speed)
                                    .Method("SetTrigger", &Animator::SetTrigger)
                                    .Method("ResetTrigger", &Animator::ResetTrigger)
                                    .Method("Play", &Animator::Play)
                                    .Done();
  return type;
}

// The result points into states_, so it holds only until the next AddState, which may move the
// list.
const Animator::State* Animator::Find(const std::string& name) const {
  for (const State& s : states_) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

void Animator::AddState(const std::string& state, std::shared_ptr<const AnimationClip> clip) {
  // ANY_STATE is refused as a name because Tick treats it as a wildcard source.
  if (state.empty() || state == ANY_STATE) throw std::invalid_argument("an animator state needs a name");
  if (Find(state) != nullptr) throw std::invalid_argument("the animator already has a state '" + state + "'");
  if (!clip) throw std::invalid_argument("the animator state '" + state + "' needs a clip");
  states_.push_back({state, std::move(clip), {}});
}

void Animator::AddTrigger(const std::string& trigger) {
  if (trigger.empty()) throw std::invalid_argument("an animator trigger needs a name");
  triggers_.insert(trigger);
}

void Animator::AddTransition(const std::string& from, const std::string& to, const std::string& trigger) {
  if ((from != ANY_STATE && Find(from) == nullptr) || Find(to) == nullptr) {
    throw std::invalid_argument("a transition joins two states of the animator ('" + from + "' to '" + to + "')");
  }
  AddTrigger(trigger);
  // Order matters: Tick takes the first transition that matches, so earlier ones win.
  transitions_.push_back({from, to, trigger});
}

void Animator::AddExitTransition(const std::string& from, const std::string& to) {
  if (Find(from) == nullptr || Find(to) == nullptr) {
    throw std::invalid_argument("a transition joins two states of the animator ('" + from + "' to '" + to + "')");
  }
  for (State& s : states_) {
    // A state has one exit; a later call for the same source replaces it.
    if (s.name == from) s.exitTo = to;
  }
}

void Animator::SetTrigger(const std::string& trigger) {
  if (triggers_.count(trigger) == 0) {
    Log::Warning("animator on '" + sceneObject().name() + "': parameter '" + trigger + "' does not exist");
    return;
  }
  // A set holds the trigger once, so setting it twice before a tick still causes one transition.
  setTriggers_.insert(trigger);
}

void Animator::ResetTrigger(const std::string& trigger) { setTriggers_.erase(trigger); }

void Animator::Play(const std::string& state) {
  if (Find(state) == nullptr) {
    Log::Warning("animator on '" + sceneObject().name() + "': no state '" + state + "'");
    return;
  }
  Enter(state);
}

// Does not check the name: callers pass one already known. Clearing finished_ lets a clip that had
// ended play again.
void Animator::Enter(const std::string& state) {
  current_ = state;
  time_ = 0;
  finished_ = false;
}

void Animator::SendEvents(const AnimationClip& clip, float from, float to, bool includeEnd) {
  std::vector<const AnimationEvent*> due;
  for (const AnimationEvent& e : clip.events) {
    // The open end keeps a boundary event from going out twice: with ranges [0, 0.5) and [0.5, 1),
    // an event at 0.5 belongs to the second only. At a clip's end no range follows, so includeEnd
    // closes it.
    if (e.time >= from && (e.time < to || (includeEnd && e.time <= to))) due.push_back(&e);
  }
  // Stable, so events with equal times keep the clip's order.
  std::stable_sort(due.begin(), due.end(), [](const AnimationEvent* a, const AnimationEvent* b) { return a->time < b->time; });
  // The receiver may destroy this object; the weak handle tells.
  const Handle<Animator> self(this);
  for (const AnimationEvent* e : due) {
    if (!self || !sceneObject().IsAlive()) return;
    if (!SendEvent(clip, *e)) {
      Log::Error("animation event '" + e->functionName + "' of clip '" + clip.name + "' on '" + sceneObject().name() +
                 "' has no receiver");
    }
  }
}

bool Animator::SendEvent(const AnimationClip& clip, const AnimationEvent& event) {
  const std::span<const Value> args =
      event.parameter ? std::span<const Value>(&*event.parameter, 1) : std::span<const Value>();
  // Weak handles to a snapshot: a receiver may add or remove components while the loop runs.
  std::vector<Handle<Component>> receivers;
  for (Component* c : sceneObject().Components()) receivers.emplace_back(c);
  const std::string objectName = sceneObject().name();  // the receiver may destroy the object
  bool taken = false;
  for (const Handle<Component>& receiver : receivers) {
    Component* component = receiver.get();
    if (component == nullptr) continue;
    // A receiver that fails (a parameter of the wrong kind, a callback that raises) is reported
    // here, once; the clip moves on past the event and the other receivers still get it.
    try {
      // The call stands before "|| taken" so that later components are still called after one has
      // answered.
      taken = component->InvokeByName(event.functionName, args) || taken;
    } catch (const std::exception& error) {
      // Counts as taken, or SendEvents would also log a missing receiver.
      taken = true;
      Log::Exception(error.what(), "in animation event '" + event.functionName + "' of clip '" + clip.name + "' on '" +
                                       objectName + "'");
    }
  }
  return taken;
}

void Animator::Tick() {
  if (states_.empty()) return;
  if (current_.empty()) Enter(states_.front().name);
  for (const Transition& t : transitions_) {
    if ((t.from == current_ || t.from == ANY_STATE) && setTriggers_.count(t.trigger) != 0) {
      setTriggers_.erase(t.trigger);
      Enter(t.to);
      break;
    }
  }
  const State* state = Find(current_);
  if (state == nullptr || finished_) return;
  // Copied: event receivers may add states (moving the list) or destroy this animator.
  const std::shared_ptr<const AnimationClip> clip = state->clip;
  const std::string exitTo = state->exitTo;
  const Handle<Animator> self(this);
  // A looping clip of length 0 takes the non-looping path below; the wrap loop would subtract 0
  // forever.
  const float length = std::max(clip->length, 0.0f);
  const float step = std::max(Time::Delta() * speed, 0.0f);
  const float from = time_;
  float to = from + step;
  if (clip->loop && length > 0) {
    // With length 1, time 0.9 and step 1.3, to starts at 2.2: [0.9, 1) and [0, 1) are sent here,
    // then [0, 0.2) below.
    while (to >= length) {
      SendEvents(*clip, time_, length, false);
      if (!self) return;
      to -= length;
      time_ = 0;
    }
    SendEvents(*clip, time_, to, false);
    time_ = to;
    return;
  }
  if (to >= length) {
    to = length;
    finished_ = true;
  }
  SendEvents(*clip, from, to, finished_);
  if (!self) return;
  time_ = to;
  // Time left over past the end is dropped; the exit state starts at 0 and sends its first events
  // next tick.
  if (finished_ && !exitTo.empty()) Enter(exitTo);
}
