/*
 * Exposes scene nodes to script code as one bound class. Small free functions adapt the engine's
 * calls to plain signatures, and BindSceneObject passes their addresses as template arguments to a
 * chain of registrations, where a Doc call describes the entry just before it. Several script
 * names are registered twice with different parameter lists, so a short form and a fuller form
 * share a name. The component lookups take the wanted type as a run-time TypeInfo and filter the
 * engine's component lists by it.
 */
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/bindings/Bindings.h"

namespace {
// New and NewUnder are separate functions because a function's address carries no default
// arguments: each parameter list that scripts may use needs a function of its own.
SceneObject* New(const std::string& name) { return SceneObject::Create(name); }
SceneObject* NewUnder(const std::string& name, Transform* parent) { return SceneObject::Create(name, parent); }
// Script code may go on using the object in this frame; it goes at the end of the frame.
void Destroy(Object* object) {
  // A nil from script arrives here as null and ends the call before the engine is asked for.
  if (object != nullptr) Engine::Current().DestroyAtEndOfFrame(object);
}
std::string Name(const SceneObject& o) { return o.name(); }
void SetName(SceneObject& o, const std::string& name) { o.SetName(name); }
bool ActiveSelf(const SceneObject& o) { return o.activeSelf(); }
bool ActiveInHierarchy(const SceneObject& o) { return o.ActiveInHierarchy(); }
int Layer(const SceneObject& o) { return o.layer(); }
void SetLayer(SceneObject& o, int layer) { o.SetLayer(layer); }
// Returns a reference, so unlike the lookups below it has no nil result for a script to test.
Transform& TransformOf(const SceneObject& o) { return o.transform(); }
SceneObject* Clone(const SceneObject& o) { return o.Clone(); }
SceneObject* CloneUnder(const SceneObject& o, Transform* parent) { return o.Clone(parent); }
void SurviveSceneChanges(SceneObject& o) { o.MarkSurviveSceneChange(); }

// Host-class forms of the component operations; the entrance's redirections put the handlers that
// also take script component classes in their place.
Component* AddComponent(SceneObject& o, const TypeInfo* type) { return o.AddComponent(*type); }
// Scans in the order of Components() and stops at the first match, so with two matching components
// the earlier one wins. `type` is dereferenced and must not be null.
Component* GetComponent(const SceneObject& o, const TypeInfo* type) {
  for (Component* c : o.Components()) {
    if (c->Type().IsA(*type)) return c;
  }
  return nullptr;
}
Component* GetComponentInTree(const SceneObject& o, const TypeInfo* type, bool includeInactive) {
  // The type is known only at run time, so the walk asks for the base class Component, which takes
  // in every kind, and the IsA test below does the selecting.
  for (Component* c : o.GetComponentsInTree<Component>(includeInactive)) {
    if (c->Type().IsA(*type)) return c;
  }
  return nullptr;
}
// The form without a flag: it fixes includeInactive to false, so inactive components are passed
// over.
Component* GetComponentInTreeActive(const SceneObject& o, const TypeInfo* type) {
  return GetComponentInTree(o, type, false);
}
// Uses the same walk and test as GetComponentInTree but doesn't stop at a match. Walk order is
// kept, so the first element is what GetComponentInTree returns for the same arguments; no match
// gives an empty vector, not nil.
std::vector<Component*> GetComponentsInTree(const SceneObject& o, const TypeInfo* type, bool includeInactive) {
  std::vector<Component*> found;
  for (Component* c : o.GetComponentsInTree<Component>(includeInactive)) {
    if (c->Type().IsA(*type)) found.push_back(c);
  }
  return found;
}
std::vector<Component*> GetComponentsInTreeActive(const SceneObject& o, const TypeInfo* type) {
  return GetComponentsInTree(o, type, false);
}
bool SendMessage(SceneObject& o, const std::string& method) { return o.SendMessage(method); }
bool SendMessageWith(SceneObject& o, const std::string& method, const Value& argument) {
  // Wraps the single argument as a one-element list. The array is a local, so it's valid only
  // until SendMessage returns.
  const Value args[] = {argument};
  return o.SendMessage(method, args);
}
}  // namespace

// The C++ and script names differ for the tree lookups: GetComponentInTreeActive and
// GetComponentInTree are both "GetComponentInTree" to a script, told apart by the extra
// includeInactive argument. activeSelf has no setter; scripts change it through SetActive.
void BindSceneObject() {
  ScriptBinding<SceneObject>()
      .Summary("a node of the scene tree")
      .Static<&New>("new")
      .Doc("a new active object named `name` at the scene root", {"name"})
      .Static<&NewUnder>("new")
      .Doc("a new active object named `name` under `parent`", {"name", "parent"})
      .Static<&SceneObject::Find>("Find")
      .Doc("the first object named `name` that is active in the tree, or nil", {"name"})
      .Static<&Destroy>("Destroy")
      .Doc("destroys `object` at the end of the frame; nil is ignored", {"object"})
      .Property<&Name, &SetName>("name")
      .Doc("the object's name")
      .Property<&ActiveSelf>("activeSelf")
      .Doc("whether the object itself is set active")
      .Property<&ActiveInHierarchy>("activeInHierarchy")
      .Doc("whether the object and all its ancestors are active")
      .Property<&Layer, &SetLayer>("layer")
      .Doc("the object's layer number")
      .Property<&TransformOf>("transform")
      .Doc("the object's transform")
      .Method<&SceneObject::SetActive>("SetActive")
      .Doc("activates or deactivates the object", {"active"})
      .Method<&Clone>("Clone")
      .Doc("a copy of this subtree with its components' fields, at the scene root, then activated")
      .Method<&CloneUnder>("Clone")
      .Doc("a copy of this subtree with its components' fields, under `parent`, then activated", {"parent"})
      .Method<&SurviveSceneChanges>("SurviveSceneChanges")
      .Doc("keeps the object's root when the scene switches")
      .Method<&AddComponent>("AddComponent")
      .Doc("adds a component of the host class `type`; InvalidCastError if it is not a component type", {"type"})
      .Method<&GetComponent>("GetComponent")
      .Doc("the first component of the object that is a `type`, or nil", {"type"})
      .Method<&GetComponentInTreeActive>("GetComponentInTree")
      .Doc("the first active component in this subtree that is a `type`, or nil", {"type"})
      .Method<&GetComponentInTree>("GetComponentInTree")
      .Doc("the first component in this subtree that is a `type` (inactive ones if asked), or nil", {"type", "includeInactive"})
      .Method<&GetComponentsInTreeActive>("GetComponentsInTree")
      .Doc("every active component in this subtree that is a `type`", {"type"})
      .Method<&GetComponentsInTree>("GetComponentsInTree")
      .Doc("every component in this subtree that is a `type`, inactive ones too if asked", {"type", "includeInactive"})
      .Method<&SendMessage>("SendMessage")
      .Doc("calls the method named `method` on every component that has one; whether any had it", {"method"})
      .Method<&SendMessageWith>("SendMessage")
      .Doc("calls `method` with `argument` on every component that has one; whether any had it", {"method", "argument"});
}
