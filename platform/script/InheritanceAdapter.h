#pragma once
// Inheritance adapters: how a script class derived from a host class (an image, an event trigger)
// or implementing a host interface (a comparer) becomes a real host object. For each script
// instance of such a class the domain asks the class's adapter for an adapter object; its virtual
// members forward to the script overrides through override records and fall back to the host
// behaviour when there is none.
#include <lua.h>

#include <memory>
#include <string>

class Component;
class ScriptDomain;
class SceneObject;
class TypeInfo;

// What every adapter object exposes: its script instance and domain.
class IAdapterObject {
 public:
  virtual ~IAdapterObject() = default;
  virtual ScriptDomain& Domain() const = 0;
  // Pushes the script instance (a script error when it no longer exists).
  virtual void PushInstance(lua_State* L) const = 0;
  // The instance's class (identity only), for caching override lookups; nullptr: do not cache.
  virtual const void* ScriptClass() const { return nullptr; }
};

class InheritanceAdapter {
 public:
  virtual ~InheritanceAdapter() = default;
  virtual const char* Name() const = 0;  // e.g. "ImageAdapter"
  // The adapted host class or interface, and the class of the adapter objects.
  virtual const TypeInfo& AdaptedType() const = 0;
  virtual std::string AdaptorTypeName() const = 0;
  // Component adapters add their adapter object to a scene object (through the component-addition
  // redirection); the instance is at the top of the domain's stack (popped).
  virtual Component* AddAdapterComponent(SceneObject& object, ScriptDomain& domain) const;
  // Other adapters make an adapter object owned by the script instance (at the top, popped).
  virtual std::shared_ptr<IAdapterObject> CreateAdapterObject(ScriptDomain& domain) const;
};

namespace script_host {
// Gives a new script instance (slot `instance`) of class `cls` its host companion: the adapter
// object made by the inheritance adapter registered for the class's host base or interface.
void CreateCompanion(lua_State* L, int instance, int cls);
// The adapter object owned by the script instance at `index` (made by CreateAdapterObject), or nullptr.
IAdapterObject* CompanionOf(lua_State* L, int index);
// The adapter for the script class at `cls` (its host base first, then its first interface), or nullptr.
const InheritanceAdapter* AdapterForClass(lua_State* L, int cls);
}  // namespace script_host
