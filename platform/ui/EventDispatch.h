#pragma once
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/EventHandlers.h"

// Sends one event to the handlers on an object, or to the nearest object up the hierarchy that
// has one. Only active, enabled components handle events. Every handler on the chosen object is
// called, in component order, on a snapshot; a handler that throws is logged and the others
// still run. Handlers may destroy objects: targets are re-checked before each call.
class EventDispatch {
 public:
  template <class Handler>
  static bool CanHandle(const SceneObject* object) {
    if (object == nullptr || !object->IsAlive()) return false;
    for (Component* c : object->Components()) {
      if (dynamic_cast<Handler*>(c) != nullptr && c->IsActiveAndEnabled()) return true;
    }
    return false;
  }

  // The object itself or its nearest ancestor that can handle the event, or nullptr.
  template <class Handler>
  static SceneObject* GetEventHandler(SceneObject* start) {
    for (SceneObject* o = start; o != nullptr; o = o->Parent()) {
      if (CanHandle<Handler>(o)) return o;
    }
    return nullptr;
  }

  // Calls the handlers on exactly this object; whether any ran.
  template <class Handler, class Param, class Data>
  static bool Execute(SceneObject* target, Data& eventData, void (Handler::*handle)(Param&)) {
    static_assert(std::is_base_of_v<Param, Data> || std::is_same_v<Param, Data>);
    if (target == nullptr || !target->IsAlive()) return false;
    std::vector<Handle<Component>> snapshot;
    for (Component* c : target->Components()) {
      if (dynamic_cast<Handler*>(c) != nullptr) snapshot.emplace_back(c);
    }
    bool handled = false;
    for (const Handle<Component>& h : snapshot) {
      Component* c = h.get();
      if (c == nullptr || !c->IsActiveAndEnabled()) continue;
      handled = true;
      try {
        (dynamic_cast<Handler*>(c)->*handle)(eventData);
      } catch (const std::exception& e) {
        Log::Exception(e.what(), "in " + c->Type().Name() + " handling an event on '" + target->name() + "'");
      }
    }
    return handled;
  }

  // Sends to the nearest handler from start upwards; the object that handled it, or nullptr.
  template <class Handler, class Param, class Data>
  static SceneObject* ExecuteHierarchy(SceneObject* start, Data& eventData, void (Handler::*handle)(Param&)) {
    SceneObject* target = GetEventHandler<Handler>(start);
    if (target == nullptr) return nullptr;
    Handle<SceneObject> keep(target);
    Execute<Handler>(target, eventData, handle);
    return keep.get();
  }
};
