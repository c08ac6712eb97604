/*
 * Builds and changes the scene tree, in which unique_ptr lists own the components and children,
 * and the engine's roots_ owns the objects without a parent. Moving an object takes it out of one
 * list and appends it to another, then RefreshActiveInTree updates the cached active flags before
 * the engine hears of a change. Clone works in two passes: it builds a detached copy with a map
 * from originals to copies, then copies the fields through that map. The copy is attached last, so
 * its components are not run half filled.
 */
#include "platform/core/SceneObject.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& SceneObject::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<SceneObject, Object>("SceneObject").Done();
  return type;
}

SceneObject::SceneObject(std::string name, std::unique_ptr<Transform> transform) : name_(std::move(name)) {
  transform->owner_ = this;
  transform_ = transform.get();
  // The transform takes index 0, and the clone loops start at 1 because of it.
  components_.push_back(std::move(transform));
}

// Children and components go first, while this object's life record still says what it was.
SceneObject::~SceneObject() {
  children_.clear();
  components_.clear();
}

SceneObject* SceneObject::Create(const std::string& name, Transform* parent) {
  return CreateWith<Transform>(name, parent);
}

SceneObject* SceneObject::Attach(std::unique_ptr<SceneObject> object, Transform* parent) {
  // Taken before the object moves into its owner's list, since the unique_ptr is empty afterwards.
  SceneObject* raw = object.get();
  Engine& engine = Engine::Current();
  if (parent != nullptr) {
    raw->parent_ = &parent->sceneObject();
    raw->parent_->children_.push_back(std::move(object));
  } else {
    raw->inScene_ = true;
    engine.roots_.push_back(std::move(object));
  }
  raw->RefreshActiveInTree();
  // Told only after the object is linked and its flags are current. Under an inactive parent no
  // call is made here.
  if (raw->ActiveInHierarchy()) engine.OnBecameActive(*raw);
  return raw;
}

SceneObject* SceneObject::Find(const std::string& name) { return Engine::Current().FindActiveObject(name); }

void SceneObject::RefreshActiveInTree() {
  // A root has no parent to ask, so inScene_ stands in. A detached clone has neither and stays
  // inactive, whatever its own flag says.
  const bool parentActive = parent_ != nullptr ? parent_->activeInHierarchy_ : inScene_;
  activeInHierarchy_ = activeSelf_ && parentActive;
  for (const auto& c : components_) c->ownerActive_ = activeInHierarchy_;
  // Children come after this object's flag is set, because each one reads its parent's cached
  // value.
  for (const auto& child : children_) child->RefreshActiveInTree();
  Engine::NoteTreeChange();
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  const bool was = ActiveInHierarchy();
  activeSelf_ = active;
  RefreshActiveInTree();
  const bool now = ActiveInHierarchy();
  // Under an inactive parent the own flag changes but the result stays false, so the engine is not
  // told.
  if (was == now || !IsAlive()) return;
  if (now) {
    Engine::Current().OnBecameActive(*this);
  } else {
    Engine::Current().OnBecameInactive(*this);
  }
}

void SceneObject::MarkSurviveSceneChange() {
  SceneObject* root = this;
  while (root->parent_ != nullptr) root = root->parent_;
  root->survives_ = true;
}

Component* SceneObject::AddComponentObject(std::unique_ptr<Component> component) {
  if (!IsAlive()) throw NullReferenceError("cannot add a component to a destroyed scene object");
  Component* raw = component.get();
  raw->owner_ = this;
  // Adding a component does not go through RefreshActiveInTree, so the cached flag is handed over
  // here.
  raw->ownerActive_ = activeInHierarchy_;
  components_.push_back(std::move(component));
  Engine::NoteTreeChange();
  // Not run on an inactive object. A clone under construction is one, which leaves time to copy
  // its fields first.
  if (ActiveInHierarchy()) Engine::Current().RunCreated(*raw);
  return raw;
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
  // IsA also catches derived transforms. CloneDetached, which has to add one, calls the type's
  // addComponent function directly instead.
  if (type.IsA(Transform::StaticType())) {
    throw InvalidCastError("a scene object has exactly one transform: '" + type.Name() + "' cannot be added");
  }
  if (type.abstractBase) {
    throw InvalidCastError("'" + type.Name() + "' is an abstract base class: add one of its concrete components");
  }
  if (!type.addComponent) throw InvalidCastError("'" + type.Name() + "' is not a component type that can be added");
  return type.addComponent(*this);
}

std::vector<Component*> SceneObject::Components() const {
  std::vector<Component*> live;
  for (const auto& c : components_) {
    // Destroyed components can still be in components_, so positions in the result may differ from
    // positions there.
    if (c->IsAlive()) live.push_back(c.get());
  }
  return live;
}

SceneObject* SceneObject::Child(int index) const {
  if (index < 0 || index >= ChildCount()) {
    throw IndexOutOfRangeError("child index " + std::to_string(index) + " is out of range (" +
                               std::to_string(ChildCount()) + " children)");
  }
  return children_[static_cast<std::size_t>(index)].get();
}

std::vector<std::unique_ptr<SceneObject>>& SceneObject::OwnerList() {
  // The answer follows parent_, so an object must leave its old list before parent_ is changed, as
  // Reparent does.
  if (parent_ != nullptr) return parent_->children_;
  return Engine::Current().roots_;
}

int SceneObject::SiblingIndex() const {
  // The cast only lets this const method share OwnerList; the list is just read.
  auto& list = const_cast<SceneObject*>(this)->OwnerList();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == this) return static_cast<int>(i);
  }
  return 0;
}

void SceneObject::SetSiblingIndex(int index) {
  auto& list = OwnerList();
  auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
  if (it == list.end()) return;
  std::unique_ptr<SceneObject> self = std::move(*it);
  list.erase(it);
  // The index counts positions after the removal. In A, B, C, moving A to 1 gives B, A, C, and
  // moving it to 2 reaches the remaining size and gives B, C, A.
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
    list.push_back(std::move(self));
  } else {
    list.insert(list.begin() + index, std::move(self));
  }
  Engine::NoteTreeChange();  // the frame phases run the tree in sibling order
}

std::unique_ptr<SceneObject> SceneObject::DetachFromOwner() {
  auto& list = OwnerList();
  auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
  if (it == list.end()) throw std::logic_error("scene object '" + name_ + "' is not in its owner's list");
  // Ownership passes to the caller, and dropping the result would destroy the object. parent_
  // still names the old parent at this point.
  std::unique_ptr<SceneObject> self = std::move(*it);
  list.erase(it);
  Engine::NoteTreeChange();
  return self;
}

void SceneObject::Reparent(SceneObject* newParent) {
  // Moving to the present parent just makes the object the last sibling.
  if (newParent == parent_) {
    SetSiblingIndex(-1);
    return;
  }
  // The walk starts at the new parent itself, so moving an object under itself is refused as well.
  // It runs before the detach, so a throw leaves the tree unchanged.
  for (SceneObject* p = newParent; p != nullptr; p = p->parent_) {
    if (p == this) throw ArgumentOutOfRangeError("cannot move '" + name_ + "' under its own descendant");
  }
  const bool was = ActiveInHierarchy();
  std::unique_ptr<SceneObject> self = DetachFromOwner();
  if (newParent != nullptr) {
    parent_ = newParent;
    inScene_ = false;
    newParent->children_.push_back(std::move(self));
  } else {
    parent_ = nullptr;
    inScene_ = true;
    Engine::Current().roots_.push_back(std::move(self));
  }
  RefreshActiveInTree();
  const bool now = ActiveInHierarchy();
  if (was != now && IsAlive()) {
    if (now) {
      Engine::Current().OnBecameActive(*this);
    } else {
      Engine::Current().OnBecameInactive(*this);
    }
  }
}

bool SceneObject::SendMessage(const std::string& method, std::span<const Value> args) {
  bool handled = false;
  // Handles rather than pointers, because a called method may add or destroy components. One that
  // is gone by its turn gives null and is skipped.
  std::vector<Handle<Component>> snapshot;
  for (const auto& c : components_) snapshot.emplace_back(c.get());
  for (const Handle<Component>& c : snapshot) {
    // The call stands to the left of ||, so a component that handled the message does not keep
    // later ones from receiving it.
    if (Component* component = c.get()) handled = component->InvokeByName(method, args) || handled;
  }
  return handled;
}

std::unique_ptr<SceneObject> SceneObject::CloneDetached(CloneMap& map) const {
  // The transform is rebuilt through the registry so that derived transforms clone as themselves.
  const TypeInfo& transformType = transform_->Type();
  auto copy = std::unique_ptr<SceneObject>(new SceneObject(name_, MakeComponent<Transform>()));
  if (&transformType != &Transform::StaticType()) {
    if (!transformType.addComponent) {
      throw std::logic_error("transform type '" + transformType.Name() + "' cannot be cloned");
    }
    // Replace the plain transform with one of the derived type.
    copy->components_.clear();
    copy->transform_ = nullptr;
    Component* made = transformType.addComponent(*copy);
    copy->transform_ = static_cast<Transform*>(made);
  }
  copy->transform_->CopyFrom(*transform_);
  // Written directly, without SetActive, so nothing is announced for the unfinished copy. Attach
  // works out the cached flags later.
  copy->activeSelf_ = activeSelf_;
  copy->layer_ = layer_;
  // Object and transform are both entered, since a field may refer to either.
  map.emplace(this, copy.get());
  map.emplace(transform_, copy->transform_);
  for (std::size_t i = 1; i < components_.size(); ++i) {
    const Component& original = *components_[i];
    // CopyFieldsInto skips the same destroyed components and children, which keeps both passes in
    // step.
    if (!original.IsAlive()) continue;
    const TypeInfo& type = original.Type();
    if (!type.addComponent) throw std::logic_error("component type '" + type.Name() + "' cannot be cloned");
    Component* made = type.addComponent(*copy);
    made->enabled_ = original.enabled_;
    map.emplace(&original, made);
  }
  for (const auto& child : children_) {
    if (!child->IsAlive()) continue;
    std::unique_ptr<SceneObject> childCopy = child->CloneDetached(map);
    // Only the top of the copy goes through Attach, so the links below it are set here.
    childCopy->parent_ = copy.get();
    copy->children_.push_back(std::move(childCopy));
  }
  return copy;
}

void SceneObject::CopyFieldsInto(SceneObject& copy, const CloneMap& map) const {
  const ObjectRemap remap = [&map](Object* o) -> Object* {
    auto it = map.find(o);
    // A reference to something outside the subtree is not in the map and is kept, so the clone
    // points at the same object as the original. Null stays null in the same way.
    return it == map.end() ? o : it->second;
  };
  std::size_t next = 0;
  for (std::size_t i = 1; i < components_.size(); ++i) {
    const Component& original = *components_[i];
    if (!original.IsAlive()) continue;
    // The copy holds no destroyed components, so its index advances separately. With a transform,
    // A, a destroyed B and C, the original C at 3 matches the copy's component at 2.
    Component& target = *copy.components_[1 + next++];
    for (const FieldInfo* field : original.Type().AllFields()) field->copy(original, target, remap);
  }
  std::size_t childIndex = 0;
  for (const auto& child : children_) {
    if (!child->IsAlive()) continue;
    child->CopyFieldsInto(*copy.children_[childIndex++], map);
  }
}

SceneObject* SceneObject::Clone(Transform* parent) const {
  if (!IsAlive()) throw NullReferenceError("cannot clone a destroyed scene object");
  CloneMap map;
  std::unique_ptr<SceneObject> copy = CloneDetached(map);
  // Needs the finished map: a field may refer to an object that comes later in the tree.
  CopyFieldsInto(*copy, map);
  return Attach(std::move(copy), parent);
}
