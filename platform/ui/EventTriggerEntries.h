#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ValueTraits.h"
#include "platform/ui/EventData.h"
#include "platform/ui/UIEvent.h"

enum class EventTriggerType {
  PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick, Drag, Drop, Scroll, UpdateSelected,
  Select, Deselect, Move, InitializePotentialDrag, BeginDrag, EndDrag, Submit, Cancel
};

// One designer-configured reaction of an event trigger. Listeners receive the event's data
// (a PointerEventData or AxisEventData where the event has one; dynamic_cast to read it).
struct EventTriggerEntry {
  EventTriggerType eventID = EventTriggerType::PointerClick;
  UIEvent<BaseEventData*> callback;
};

// The entries of one event trigger, a designer value. Assigning (what cloning does) copies the
// entries' designer listeners, remapped into a cloned subtree like any UI event.
class EventTriggerEntries {
 public:
  explicit EventTriggerEntries(const Component* owner = nullptr) : owner_(owner) {}
  EventTriggerEntries(const EventTriggerEntries& other) : entries_(other.entries_) {}
  EventTriggerEntries& operator=(const EventTriggerEntries& other) {
    if (this == &other) return *this;
    entries_ = other.entries_;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      entries_[i].callback.SetOwner(owner_);
      entries_[i].callback.AssignPersistent(other.entries_[i].callback, other.owner_);
    }
    return *this;
  }

  // Appends an entry for the event and returns its listeners. References stay valid until the
  // next Add or Remove.
  UIEvent<BaseEventData*>& Add(EventTriggerType eventID) {
    entries_.push_back({eventID, UIEvent<BaseEventData*>(owner_)});
    return entries_.back().callback;
  }
  // IndexOutOfRangeError outside [0, size()).
  void Remove(int index) {
    if (index < 0 || index >= size()) {
      throw IndexOutOfRangeError("trigger entry " + std::to_string(index) + " is out of range (" +
                                 std::to_string(size()) + " entries)");
    }
    entries_.erase(entries_.begin() + index);
  }
  int size() const { return static_cast<int>(entries_.size()); }
  EventTriggerEntry& operator[](int index) { return entries_.at(static_cast<std::size_t>(index)); }
  const std::vector<EventTriggerEntry>& entries() const { return entries_; }

  // Runs every entry for this event, in order. Entries added meanwhile run if they are for it;
  // a listener may remove entries.
  void Run(EventTriggerType eventID, BaseEventData& eventData) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].eventID == eventID) entries_[i].callback.Invoke(&eventData);
    }
  }

 private:
  const Component* owner_ = nullptr;
  std::vector<EventTriggerEntry> entries_;
};

template <>
struct ValueTraits<EventTriggerEntries> {
  [[noreturn]] static EventTriggerEntries From(const Value&) {
    throw InvalidCastError("event trigger entries cannot be set from a value; add entries instead");
  }
  [[noreturn]] static Value To(const EventTriggerEntries&) {
    throw InvalidCastError("event trigger entries have no value form; read the entries instead");
  }
};
