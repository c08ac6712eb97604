#pragma once
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/core/Value.h"

class Engine;

// A node of the scene tree: name, own active flag, layer, one transform (always components()[0]),
// ordered components and owned children. Root objects are owned by the engine.
class SceneObject : public Object {
  SHELL_OBJECT_TYPE(SceneObject)

 public:
  // Creates an active object in the current scene, under `parent` when given.
  static SceneObject* Create(const std::string& name, Transform* parent = nullptr);
  // Same, with a derived transform type (the UI's rect transform).
  template <class TTransform>
  static SceneObject* CreateWith(const std::string& name, Transform* parent = nullptr) {
    return Attach(std::unique_ptr<SceneObject>(new SceneObject(name, MakeComponent<TTransform>())), parent);
  }
  // The first object named so that is active in the hierarchy, or nullptr.
  static SceneObject* Find(const std::string& name);

  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  bool activeSelf() const { return activeSelf_; }
  // Own flag and every ancestor's; false for objects outside the scene (a clone being built).
  // Kept up to date by every change of an active flag or a parent, so reading it costs nothing.
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }
  Transform& transform() const { return *transform_; }
  SceneObject* Parent() const { return parent_; }

  // Root objects marked so are kept when the scene switches. Marking a child marks its root.
  void MarkSurviveSceneChange();
  bool SurvivesSceneChange() const { return survives_; }

  template <class T>
  T* AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(AddComponentObject(MakeComponent<T>()));
  }
  // Adds a component of a registered type; InvalidCastError when the type is not a component type.
  Component* AddComponent(const TypeInfo& type);
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (c->IsAlive()) {
        if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
      }
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> found;
    for (const auto& c : components_) {
      if (c->IsAlive()) {
        if (auto* typed = dynamic_cast<T*>(c.get())) found.push_back(typed);
      }
    }
    return found;
  }
  // This object and its descendants, depth first; inactive ones only when includeInactive.
  template <class T>
  T* GetComponentInTree(bool includeInactive = false) const {
    T* found = nullptr;
    VisitTree(includeInactive, [&](const SceneObject& o) {
      if (found == nullptr) found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInTree(bool includeInactive = false) const {
    std::vector<T*> found;
    VisitTree(includeInactive, [&](const SceneObject& o) {
      for (T* c : o.GetComponents<T>()) found.push_back(c);
      return true;
    });
    return found;
  }
  // Live components in order, the transform first.
  std::vector<Component*> Components() const;

  int ChildCount() const { return static_cast<int>(children_.size()); }
  SceneObject* Child(int index) const;
  int SiblingIndex() const;
  // Negative or past-the-end indices move the object to the end.
  void SetSiblingIndex(int index);

  // Calls the named method on every component that has one (registered methods; script components
  // through their script instance). Returns whether any component had it. Exceptions propagate.
  bool SendMessage(const std::string& method, std::span<const Value> args = {});

  // Copies this subtree, with every component's designer fields; references into the subtree are
  // remapped to the copies. The copy is placed under `parent` (nullptr: scene root) and then
  // activated, so its components see their copied fields in Created.
  SceneObject* Clone(Transform* parent = nullptr) const;

 private:
  friend class Engine;
  friend class DeferredDestruction;
  friend class FrameSteps;
  friend class Transform;
  SceneObject(std::string name, std::unique_ptr<Transform> transform);
  // Every component is made here, so its class's overridden frame steps are known.
  template <class T>
  static std::unique_ptr<T> MakeComponent() {
    auto made = std::make_unique<T>();
    Component& component = *made;
    component.steps_ = Component::StepsOf<T>();
    component.countedInSteps_ = true;
    Engine::NoteStepUsers(component.steps_, +1);
    return made;
  }
  // Recomputes the cached active-in-hierarchy of this object and its subtree from the parent's.
  void RefreshActiveInTree();
  static SceneObject* Attach(std::unique_ptr<SceneObject> object, Transform* parent);
  Component* AddComponentObject(std::unique_ptr<Component> component);
  void Reparent(SceneObject* newParent);
  std::unique_ptr<SceneObject> DetachFromOwner();
  std::vector<std::unique_ptr<SceneObject>>& OwnerList();
  template <class F>
  void VisitTree(bool includeInactive, F&& visit) const {
    if (!IsAlive() || (!includeInactive && !ActiveInHierarchy())) return;
    VisitTreeImpl(includeInactive, visit);
  }
  template <class F>
  bool VisitTreeImpl(bool includeInactive, F& visit) const {
    if (!visit(*this)) return false;
    for (const auto& child : children_) {
      if (!child->IsAlive() || (!includeInactive && !child->activeSelf_)) continue;
      if (!child->VisitTreeImpl(includeInactive, visit)) return false;
    }
    return true;
  }
  using CloneMap = std::unordered_map<const Object*, Object*>;
  std::unique_ptr<SceneObject> CloneDetached(CloneMap& map) const;
  void CopyFieldsInto(SceneObject& copy, const CloneMap& map) const;

  std::string name_;
  bool activeSelf_ = true;
  bool inScene_ = false;  // set on roots owned by the engine
  bool activeInHierarchy_ = false;  // activeSelf_ and the parent's (the root's: inScene_); see RefreshActiveInTree
  bool survives_ = false;
  int layer_ = 0;
  SceneObject* parent_ = nullptr;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<SceneObject>> children_;
};
