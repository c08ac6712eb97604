#pragma once
#include <concepts>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Delegate.h"
#include "platform/core/Errors.h"
#include "platform/core/Handle.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeInfo.h"
#include "platform/core/ValueTraits.h"
#include "platform/ui/SubtreeRemap.h"

// A designer listener: a method by name on a target object, resolved through the type registry
// (components answer through InvokeByName, so script components can take them too).
struct PersistentCall {
  Handle<Object> target;
  std::string method;
};

template <class A>
concept UIEventBoxable = requires(const A& a) {
  { ValueTraitsOf<A>::To(a) } -> std::convertible_to<Value>;
};

// An event of a widget (a click, a value change). Designer listeners and run-time listeners are
// kept apart:
//  - designer (persistent) listeners are part of the widget's designer values: copying the event
//    copies them, and cloning a subtree points those aimed into the subtree at the copies;
//  - run-time listeners are delegates added by code; they belong to this instance and are never
//    copied. RemoveAllListeners clears only them.
// Invoke calls the designer listeners, then the run-time ones, each list on a snapshot taken
// before the first call, so listeners may add or remove listeners (or destroy the widget) while
// it runs. A listener that throws is logged and the others still run.
//
// A designer listener's method takes either the event's arguments (when they have a boxed form)
// or no parameters; the first that the target has is called.
template <class... Args>
class UIEvent {
 public:
  using Listener = Delegate<void(Args...)>;

  // The owner is the component holding this event: cloning needs it to remap listener targets.
  explicit UIEvent(const Component* owner = nullptr) : owner_(owner) {}
  // A copy has the designer listeners only, and no owner until it is assigned into one.
  UIEvent(const UIEvent& other) : persistent_(other.persistent_) {}
  UIEvent& operator=(const UIEvent& other) {
    if (this != &other) AssignPersistent(other, other.owner_);
    return *this;
  }
  UIEvent(UIEvent&&) noexcept = default;
  UIEvent& operator=(UIEvent&&) noexcept = default;

  const Component* owner() const { return owner_; }
  void SetOwner(const Component* owner) { owner_ = owner; }

  // std::invalid_argument for an empty delegate. Adding the same delegate twice adds it twice.
  void AddListener(Listener listener) {
    if (!listener) throw std::invalid_argument("a UI event listener must not be empty");
    runtime_.Add(std::move(listener));
  }
  // Removes the last run-time listener with this identity; false when there is none.
  bool RemoveListener(const Listener& listener) { return runtime_.Remove(listener); }
  void RemoveAllListeners() { runtime_.Clear(); }
  int GetRuntimeListenerCount() const { return static_cast<int>(runtime_.Count()); }

  // std::invalid_argument for a missing target or an empty method name.
  void AddPersistentListener(Object* target, std::string method) {
    if (target == nullptr || !target->IsAlive()) throw std::invalid_argument("a designer listener needs a live target");
    if (method.empty()) throw std::invalid_argument("a designer listener needs a method name");
    persistent_.push_back({Handle<Object>(target), std::move(method)});
  }
  // IndexOutOfRangeError outside [0, GetPersistentEventCount()).
  void RemovePersistentListener(int index) {
    CheckIndex(index);
    persistent_.erase(persistent_.begin() + index);
  }
  int GetPersistentEventCount() const { return static_cast<int>(persistent_.size()); }
  // nullptr once the target is destroyed.
  Object* GetPersistentTarget(int index) const {
    CheckIndex(index);
    return persistent_[static_cast<std::size_t>(index)].target.get();
  }
  const std::string& GetPersistentMethodName(int index) const {
    CheckIndex(index);
    return persistent_[static_cast<std::size_t>(index)].method;
  }

  // Does not touch this event after the snapshots are taken: a listener may destroy its owner.
  void Invoke(Args... args) {
    const std::vector<PersistentCall> designer = persistent_;
    const std::vector<Listener> runtime = runtime_.Snapshot();
    for (const PersistentCall& call : designer) CallPersistent(call, args...);
    for (const Listener& listener : runtime) {
      try {
        listener(args...);
      } catch (const std::exception& e) {
        Log::Exception(e.what(), "in a UI event listener");
      }
    }
  }

  // Replaces the designer listeners with `from`'s, remapping targets when `from` belongs to a
  // component of a subtree that is being cloned into this event's owner. Run-time listeners stay.
  void AssignPersistent(const UIEvent& from, const Component* fromOwner) {
    persistent_ = from.persistent_;
    if (owner_ == nullptr || fromOwner == nullptr || owner_ == fromOwner) return;
    for (PersistentCall& call : persistent_) {
      if (Object* target = call.target.get()) call.target = Handle<Object>(SubtreeRemap::Map(target, *fromOwner, *owner_));
    }
  }

 private:
  void CheckIndex(int index) const {
    if (index < 0 || index >= GetPersistentEventCount()) {
      throw IndexOutOfRangeError("designer listener " + std::to_string(index) + " is out of range (" +
                                 std::to_string(GetPersistentEventCount()) + " listeners)");
    }
  }

  static bool CallByName(Object& target, const std::string& method, std::span<const Value> values) {
    if (auto* component = dynamic_cast<Component*>(&target)) return component->InvokeByName(method, values);
    const MethodInfo* info = target.Type().FindMethod(method, static_cast<int>(values.size()));
    if (info == nullptr) return false;
    info->invoke(target, values);
    return true;
  }

  static void CallPersistent(const PersistentCall& call, const Args&... args) {
    Object* target = call.target.get();
    if (target == nullptr) {
      Log::Warning("UI event: the target of designer listener '" + call.method + "' has been destroyed");
      return;
    }
    try {
      bool called = false;
      if constexpr (sizeof...(Args) > 0 && (UIEventBoxable<Args> && ...)) {
        const std::vector<Value> values{ValueTraitsOf<Args>::To(args)...};
        called = CallByName(*target, call.method, values);
      }
      if (!called) called = CallByName(*target, call.method, {});
      if (!called) {
        Log::Error("UI event: " + target->Type().Name() + " has no method '" + call.method + "' taking " +
                   (sizeof...(Args) > 0 ? "the event's arguments or " : "") + "no parameters");
      }
    } catch (const std::exception& e) {
      Log::Exception(e.what(), "in UI event designer listener " + target->Type().Name() + "." + call.method);
    }
  }

  const Component* owner_ = nullptr;
  std::vector<PersistentCall> persistent_;
  DelegateList<void(Args...)> runtime_;
};

// Events have no boxed form: their listeners are set through the methods above, and cloning
// copies them by assignment. The one value an event field takes is a boxed list of designer
// listeners (std::vector<PersistentCall>, as scene templates write them), which replaces the
// field's designer listeners and keeps its run-time ones.
template <class... Args>
struct ValueTraits<UIEvent<Args...>> {
  static UIEvent<Args...> From(const Value& v) {
    const auto* calls = v.RecordAs<std::vector<PersistentCall>>();
    if (calls == nullptr) throw InvalidCastError("a UI event cannot be set from a value; add listeners to it instead");
    UIEvent<Args...> event;
    for (const PersistentCall& call : *calls) event.AddPersistentListener(call.target.get(), call.method);
    return event;
  }
  [[noreturn]] static Value To(const UIEvent<Args...>&) {
    throw InvalidCastError("a UI event has no value form; read its listeners instead");
  }
};
