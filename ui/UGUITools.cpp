/*
 * Builds, moves, searches, switches and destroys objects of the scene tree, calls methods on them
 * by name, and turns type names and key codes into short texts. Each change of parent goes through
 * MoveUnder, after which the caller resets the local values it cares about. Broadcast and Execute
 * collect handles before they call anything and test each one again at its turn, because a called
 * method may destroy what comes later. A missing argument is either refused with
 * NullReferenceError or answered with a quiet result, depending on the method.
 */
#include "ui/UGUITools.h"

#include <cmath>
#include <set>

#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"

namespace {

// UI objects move through their rect transform so that their graphics hear of the change.
void MoveUnder(Transform& child, Transform* parent) {
  if (auto* rect = dynamic_cast<RectTransform*>(&child)) {
    rect->SetParent(parent, true);
  } else {
    child.SetParent(parent, true);
  }
}

bool Missing(const Object* o) { return o == nullptr || !o->IsAlive(); }

// Called after the move, since local values count from the new parent: zero offset, no turn and
// unit scale put the child exactly on it. Only the child's own layer is set here, not that of
// objects below it.
void ResetChild(SceneObject& child, const SceneObject& parent) {
  Transform& t = child.transform();
  t.SetLocalPosition({0, 0, 0});
  t.SetLocalRotation(Quaternion::Identity());
  t.SetLocalScale(Vector3::One());
  child.SetLayer(parent.layer());
}

// Depth first, parents before children. An inactive object ends its branch, so a walk from a root
// collects just the objects that are active in the hierarchy.
void CollectActive(SceneObject& object, std::vector<Handle<SceneObject>>& out) {
  if (!object.IsAlive() || !object.activeSelf()) return;
  out.emplace_back(&object);
  const int count = object.ChildCount();
  for (int i = 0; i < count; ++i) CollectActive(*object.Child(i), out);
}

// Goes into inactive children too, unlike CollectActive.
void SetLayerTree(SceneObject& object, int layer) {
  object.SetLayer(layer);
  for (int i = 0; i < object.ChildCount(); ++i) SetLayerTree(*object.Child(i), layer);
}

}  // namespace

// Built once, on the first call, by asking KeyToCaption about each code, so a key that gets a
// caption there (up to code 512) appears here as well. The upward loop gives the ascending order.
const std::vector<KeyCode>& UGUITools::keys() {
  static const std::vector<KeyCode> all = [] {
    std::vector<KeyCode> codes;
    for (int code = 0; code <= 512; ++code) {
      if (code >= 323 && code <= 325) continue;  // mouse buttons 0 to 2 have captions but no place here
      if (KeyToCaption(static_cast<KeyCode>(code))) codes.push_back(static_cast<KeyCode>(code));
    }
    return codes;
  }();
  return all;
}

// With a missing parent the new object is still returned, but without a parent and without the
// reset.
SceneObject* UGUITools::AddChild(SceneObject* parent, bool undo) {
  (void)undo;
  SceneObject* child = SceneObject::Create("SceneObject");
  if (!Missing(parent)) {
    MoveUnder(child->transform(), &parent->transform());
    ResetChild(*child, *parent);
  }
  return child;
}

// The template must exist, but the parent may be missing: the clone then keeps the transform and
// layer that Clone gave it. Under a parent, ResetChild overwrites both.
SceneObject* UGUITools::AddChild(SceneObject* parent, SceneObject* prefab) {
  if (Missing(prefab)) throw NullReferenceError("AddChild: the template to clone is missing");
  SceneObject* clone = prefab->Clone();
  if (!Missing(clone) && !Missing(parent)) {
    MoveUnder(clone->transform(), &parent->transform());
    ResetChild(*clone, *parent);
  }
  return clone;
}

// The child is named through GetTypeName, so a type registered as UIGridContainer gives an object
// called GridContainer.
Component* UGUITools::AddChild(SceneObject* parent, const TypeInfo& type, bool undo) {
  SceneObject* child = AddChild(parent, undo);
  child->SetName(GetTypeName(type));
  return child->AddComponent(type);
}

// Unlike AddChild, does not reset the local rotation or take over the parent's layer. A null p
// takes the child out of its parent.
void UGUITools::SetParent(Transform* p, SceneObject* c) {
  if (Missing(c)) throw NullReferenceError("SetParent: the child object is missing");
  MoveUnder(c->transform(), p);
  c->transform().SetLocalScale(Vector3::One());
  c->transform().SetLocalPosition({0, 0, 0});
}

// Resets only the scale; position and rotation stay as the move left them.
void UGUITools::SetPTransformParent(Transform* p, Transform* c) {
  if (Missing(c)) throw NullReferenceError("SetPTransformParent: the child transform is missing");
  MoveUnder(*c, p);
  c->SetLocalScale(Vector3::One());
}

// A transform stands for its whole object, so passing either one destroys the object. Any other
// component is queued by itself, and its object keeps its place in the tree.
void UGUITools::Destroy(Object* obj) {
  if (Missing(obj)) return;
  SceneObject* object = dynamic_cast<SceneObject*>(obj);
  if (auto* t = dynamic_cast<Transform*>(obj)) object = &t->sceneObject();
  if (object != nullptr) {
    // Leaves its parent now, so the parent's children no longer list it in this frame; the object
    // itself stays live until the end of the frame.
    if (object->Parent() != nullptr) MoveUnder(object->transform(), nullptr);
    Engine::Current().DestroyAtEndOfFrame(object);
    return;
  }
  Engine::Current().DestroyAtEndOfFrame(obj);
}

// The object of t itself stays. Child 0 is taken on each pass because detaching it brings the next
// one to the front; queueing alone would not do, as a queued object stays live and listed until
// the frame ends.
void UGUITools::DestroyChildren(Transform* t) {
  if (Missing(t)) return;
  // Each detach shortens the list, so the loop ends.
  while (t->ChildCount() > 0) {
    Transform* first = t->GetChild(0);
    MoveUnder(*first, nullptr);
    Engine::Current().DestroyAtEndOfFrame(&first->sceneObject());
  }
}

void UGUITools::DestroyImmediate(Object* obj) {
  if (Missing(obj)) return;
  // Not the editor: the end of the frame, as for Destroy (but without leaving the parent first).
  Engine::Current().DestroyAtEndOfFrame(obj);
}

void UGUITools::SetActiveSelf(SceneObject* go, bool state) {
  if (Missing(go)) throw NullReferenceError("SetActiveSelf: the object is missing");
  go->SetActive(state);
}

// Reaches direct children only. The count is fixed at the start, so children appended during an
// activation are not visited, and the second test stops the loop if the list became shorter
// meanwhile.
void UGUITools::SetActiveChildren(SceneObject* go, bool state) {
  if (Missing(go)) throw NullReferenceError("SetActiveChildren: the object is missing");
  const int count = go->ChildCount();
  for (int i = 0; i < count && i < go->ChildCount(); ++i) go->Child(i)->SetActive(state);
}

bool UGUITools::IsActive(const Component* mb) { return !Missing(mb) && mb->IsEnabled() && mb->sceneObject().ActiveInHierarchy(); }

bool UGUITools::GetActive(const SceneObject* go) { return !Missing(go) && go->ActiveInHierarchy(); }

void UGUITools::SetLayer(SceneObject* go, int layer) {
  if (Missing(go)) throw NullReferenceError("SetLayer: the object is missing");
  SetLayerTree(*go, layer);
}

// The layer of t's own object is left alone; only the trees below it change.
void UGUITools::SetChildLayer(Transform* t, int layer) {
  if (Missing(t)) throw NullReferenceError("SetChildLayer: the transform is missing");
  for (int i = 0; i < t->ChildCount(); ++i) SetLayerTree(t->GetChild(i)->sceneObject(), layer);
}

// An object without a parent is its own root.
SceneObject* UGUITools::GetRoot(SceneObject* go) {
  if (Missing(go)) throw NullReferenceError("GetRoot: the object is missing");
  SceneObject* root = go;
  while (root->Parent() != nullptr) root = root->Parent();
  return root;
}

// The climb starts at child itself, so a transform counts as its own child. It ends with false
// once the root has been passed.
bool UGUITools::IsChild(const Transform* parent, const Transform* child) {
  if (Missing(parent) || Missing(child)) return false;
  for (const SceneObject* o = &child->sceneObject(); o != nullptr; o = o->Parent()) {
    if (&o->transform() == parent) return true;
  }
  return false;
}

// The search starts on go itself and the nearest level wins; within a level it is the first match
// in the component list. Disabled components and inactive objects count too.
Component* UGUITools::FindInParents(const SceneObject* go, const TypeInfo& type) {
  if (Missing(go)) return nullptr;
  for (const SceneObject* o = go; o != nullptr; o = o->Parent()) {
    for (Component* c : o->Components()) {
      if (c->Type().IsA(type)) return c;
    }
  }
  return nullptr;
}

Component* UGUITools::FindInParents(const Transform* trans, const TypeInfo& type) {
  if (Missing(trans)) return nullptr;
  return FindInParents(&trans->sceneObject(), type);
}

// An object with two matching enabled components gives two entries.
std::vector<Component*> UGUITools::FindActive(const TypeInfo& type) {
  std::vector<Handle<SceneObject>> objects;
  for (const auto& root : Engine::Current().Roots()) CollectActive(*root, objects);
  std::vector<Component*> found;
  for (const Handle<SceneObject>& o : objects) {
    for (Component* c : o->Components()) {
      if (c->Type().IsA(type) && c->IsEnabled()) found.push_back(c);
    }
  }
  return found;
}

// The objects are listed before the first message goes out, so ones created by a receiver are not
// reached in this round. Each is checked again at its turn, because an earlier receiver may have
// destroyed it or switched off it or an ancestor.
void UGUITools::Broadcast(const std::string& funcName) {
  std::vector<Handle<SceneObject>> objects;
  for (const auto& root : Engine::Current().Roots()) CollectActive(*root, objects);
  for (const Handle<SceneObject>& o : objects) {
    if (SceneObject* live = o.get(); live != nullptr && live->ActiveInHierarchy()) live->SendMessage(funcName);
  }
}

void UGUITools::Broadcast(const std::string& funcName, const Value& param) {
  std::vector<Handle<SceneObject>> objects;
  for (const auto& root : Engine::Current().Roots()) CollectActive(*root, objects);
  for (const Handle<SceneObject>& o : objects) {
    if (SceneObject* live = o.get(); live != nullptr && live->ActiveInHierarchy()) {
      // A one-element view of the caller's value; the span itself copies nothing.
      live->SendMessage(funcName, std::span<const Value>(&param, 1));
    }
  }
}

// Works in two passes, first listing the matching components and then calling them, so a call that
// adds or destroys components does not disturb the walk over the object's list. An exception ends
// the second pass: earlier components have already run, later ones are not called.
void UGUITools::Execute(SceneObject* go, const TypeInfo& type, const std::string& funcName) {
  if (Missing(go)) throw NullReferenceError("Execute: the object is missing");
  std::vector<Handle<Component>> targets;
  for (Component* c : go->Components()) {
    if (c->Type().IsA(type)) targets.emplace_back(c);
  }
  for (const Handle<Component>& target : targets) {
    Component* c = target.get();
    if (c == nullptr) continue;
    // A derived type's method of the same parameter count overrides its base's; different
    // counts are overloads, which a lookup by name alone cannot choose between.
    std::set<int> counts;
    const MethodInfo* method = nullptr;
    // Climbs from the component's own type to its bases. The insert fails for a parameter count
    // already seen, so the first hit, the most derived one, stays in method. With Foo() in both
    // the derived and the base type, counts is {0} and the derived one runs; a further Foo(int) in
    // the base makes it {0, 1}, which is ambiguous.
    for (const TypeInfo* t = &c->Type(); t != nullptr; t = t->Base()) {
      for (const MethodInfo& m : t->Methods()) {
        if (m.name != funcName || !counts.insert(m.parameterCount).second) continue;
        if (method == nullptr) method = &m;
      }
    }
    if (counts.size() > 1) {
      throw AmbiguousMatchError("ambiguous match: '" + c->Type().Name() + "' has " + std::to_string(counts.size()) +
                                " methods named '" + funcName + "'");
    }
    if (method == nullptr) {
      // Script components answer through their script instance; others have no such method.
      c->InvokeByName(funcName, {});
      continue;
    }
    if (method->parameterCount != 0) {
      throw TargetParameterCountError("parameter count mismatch: '" + c->Type().Name() + "." + funcName + "' takes " +
                                      std::to_string(method->parameterCount) + " arguments and is called with none");
    }
    method->invoke(*c, {});
  }
}

// Runs the object before its children, depth first. The handle is needed because root's own method
// may destroy it, after which the raw pointer must not be used. The count is taken after that
// call, so children it added are visited too.
void UGUITools::ExecuteAll(SceneObject* root, const TypeInfo& type, const std::string& funcName) {
  if (Missing(root)) throw NullReferenceError("ExecuteAll: the object is missing");
  const Handle<SceneObject> self(root);
  Execute(root, type, funcName);
  if (!self) return;
  const int count = root->ChildCount();
  for (int i = 0; i < count; ++i) {
    // A method may have removed children; those past the end are gone.
    if (!self || i >= root->ChildCount()) break;
    ExecuteAll(root->Child(i), type, funcName);
  }
}

// At most one prefix is dropped, and UI is tried first: UIImage and Engine.Image both give Image,
// while Engine.UIImage gives UIImage.
std::string UGUITools::GetTypeName(const TypeInfo& type) {
  const std::string& name = type.Name();
  if (name.rfind("UI", 0) == 0) return name.substr(2);
  const std::string prefix = std::string(ENGINE_NAMESPACE) + ".";
  if (name.rfind(prefix, 0) == 0) return name.substr(prefix.size());
  return name;
}

std::string UGUITools::GetTypeName(const Object* obj) {
  if (Missing(obj)) return "Null";
  return GetTypeName(obj->Type());
}

// Keeps what follows the last slash of the type name: Menu/Panel with the method Open gives
// Panel/Open, and without a method just Panel. A name whose only slash is its first character
// stays whole.
std::string UGUITools::GetFuncName(const Object* obj, const std::optional<std::string>& method) {
  if (Missing(obj)) return "<null>";
  std::string type = obj->Type().Name();
  const std::size_t slash = type.rfind('/');
  if (slash != std::string::npos && slash > 0) type = type.substr(slash + 1);
  if (!method || method->empty()) return type;
  return type + "/" + *method;
}

// Empty pieces are kept: a__b gives three pieces with an empty one in the middle, and a_ ends with
// an empty one. Absent or empty text gives nullopt, so a returned list has at least one piece.
std::optional<std::vector<std::string>> UGUITools::SplitString(const std::optional<std::string>& str) {
  if (!str || str->empty()) return std::nullopt;
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = str->find('_', start);
    pieces.push_back(str->substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return pieces;
}

// Single codes are answered by the switch, runs of codes by the range tests after it. A code in
// neither gives nullopt, which also keeps it out of keys().
std::optional<std::string> UGUITools::KeyToCaption(KeyCode key) {
  const int k = static_cast<int>(key);
  switch (k) {
    case 8: return "BS";
    case 9: return "Tab";
    case 12: return "Clr";
    case 13: case 271: return "NT";
    case 19: return "PS";
    case 27: return "Esc";
    case 32: return "SP";
    // These codes equal the ASCII codes of their characters, so the cast is the caption: 33 gives
    // "!".
    case 33: case 34: case 35: case 36: case 38: case 39: case 40: case 41: case 44: case 58: case 59: case 60:
    case 62: case 63: case 64: case 91: case 92: case 93: case 94: case 95: case 96:
      return std::string(1, static_cast<char>(k));
    case 42: case 268: return "*";
    case 43: case 270: return "+";
    case 45: case 269: return "-";
    case 46: case 266: return ".";
    case 47: case 267: return "/";
    case 61: case 272: return "=";
    case 127: return "Del";
    case 273: return "UP";
    case 274: return "DN";
    case 275: return "RT";
    case 276: return "LT";
    case 277: return "Ins";
    case 278: return "Home";
    case 279: return "End";
    case 280: return "PU";
    case 281: return "PD";
    case 300: return "Num";
    case 301: return "Cap";
    case 302: return "Scr";
    case 303: return "RS";
    case 304: return "LS";
    case 305: return "RC";
    case 306: return "LC";
    case 307: return "RA";
    case 308: return "LA";
    default: break;
  }
  if (k >= 48 && k <= 57) return std::string(1, static_cast<char>(k));
  // Letters are shown as capitals: 97 ('a') minus 32 is 65 ('A').
  if (k >= 97 && k <= 122) return std::string(1, static_cast<char>(k - 32));
  // Each run is numbered by its offset, some from 0 and some from 1: 256 gives K0, 282 gives F1,
  // 323 gives M0.
  if (k >= 256 && k <= 265) return "K" + std::to_string(k - 256);
  if (k >= 282 && k <= 296) return "F" + std::to_string(k - 281);
  if (k >= 323 && k <= 329) return "M" + std::to_string(k - 323);
  if (k >= 330 && k <= 339) {
    // Ten entries for the ten codes 330 to 339; the range test and the table must change together,
    // or the index leaves the array.
    static const char* const joystick[] = {"(A)", "(B)", "(X)", "(Y)", "(RB)", "(LB)", "(Back)", "(Start)", "(LS)", "(RS)"};
    return std::string(joystick[k - 330]);
  }
  // Numbering goes on from the ten named buttons: 340 gives J10, 349 gives J19.
  if (k >= 340 && k <= 349) return "J" + std::to_string(k - 330);
  return std::nullopt;
}

Vector2 UGUITools::screenSize() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }

Vector3 UGUITools::Round(Vector3 v) {
  // Halves go to the even neighbour: the default rounding mode of nearbyint.
  return {std::nearbyint(v.x), std::nearbyint(v.y), std::nearbyint(v.z)};
}

// The height comes before the width. The corners run from the origin up, across and down, all at z
// 1: Coords(2, 3) gives (0, 0, 1), (0, 2, 1), (3, 2, 1), (3, 0, 1).
std::array<Vector3, 4> UGUITools::Coords(float h, float w) { return {{{0, 0, 1}, {0, h, 1}, {w, h, 1}, {w, 0, 1}}}; }
