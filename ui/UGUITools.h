#pragma once
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/MathTypes.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "ui/KeyCode.h"

// Static helpers with which script code builds and tidies scene trees. "Missing" is null or
// destroyed. The templated forms take a registered type; each has a form over a TypeInfo for
// callers that name types at run time (the script bindings).
class UGUITools {
 public:
  UGUITools() = delete;

  static constexpr float WAIT_TIME = 3.0f;
  static constexpr int RECONNECT_NUM = 3;
  static constexpr int DISCONNECT_CHECK = 118;
  // Every key with a caption except mouse buttons 0 to 2, ascending.
  static const std::vector<KeyCode>& keys();

  // Creating children.
  static SceneObject* AddChild(SceneObject* parent, bool undo = false);
  static SceneObject* AddChild(SceneObject* parent, SceneObject* prefab);
  static Component* AddChild(SceneObject* parent, const TypeInfo& type, bool undo = false);
  template <class T>
  static T* AddChild(SceneObject* parent, bool undo = false) {
    return static_cast<T*>(AddChild(parent, T::StaticType(), undo));
  }
  static void SetParent(Transform* p, SceneObject* c);
  static void SetPTransformParent(Transform* p, Transform* c);

  // Destroying (this is always the running application: destruction is deferred to the end of
  // the frame, and the object stays live until then; Destroy and DestroyChildren take it out of
  // its parent at once).
  static void Destroy(Object* obj);
  static void DestroyChildren(Transform* t);
  static void DestroyImmediate(Object* obj);
  static void RegisterUndo(Object* obj, const std::string& name) { (void)obj, (void)name; }
  static void SetDirty(Object* obj) { (void)obj; }

  // Activation.
  static void SetActiveSelf(SceneObject* go, bool state);
  static void SetActiveChildren(SceneObject* go, bool state);
  static bool IsActive(const Component* mb);
  static bool GetActive(const Component* mb) { return IsActive(mb); }
  static bool GetActive(const SceneObject* go);

  // Layers.
  static void SetLayer(SceneObject* go, int layer);
  static void SetChildLayer(Transform* t, int layer);

  // Searching the tree.
  static SceneObject* GetRoot(SceneObject* go);
  static bool IsChild(const Transform* parent, const Transform* child);
  static Component* FindInParents(const SceneObject* go, const TypeInfo& type);
  static Component* FindInParents(const Transform* trans, const TypeInfo& type);
  template <class T>
  static T* FindInParents(const SceneObject* go) {
    return dynamic_cast<T*>(FindInParents(go, T::StaticType()));
  }
  template <class T>
  static T* FindInParents(const Transform* trans) {
    return dynamic_cast<T*>(FindInParents(trans, T::StaticType()));
  }
  // Enabled components of the type on objects active in the hierarchy, in tree order.
  static std::vector<Component*> FindActive(const TypeInfo& type);
  template <class T>
  static std::vector<T*> FindActive() {
    std::vector<T*> found;
    for (Component* c : FindActive(T::StaticType())) found.push_back(static_cast<T*>(c));
    return found;
  }

  // Calling by name.
  static void Broadcast(const std::string& funcName);
  static void Broadcast(const std::string& funcName, const Value& param);
  // AmbiguousMatchError when the component's type has methods of that name with different
  // parameter counts; TargetParameterCountError when its one method of that name needs arguments.
  static void Execute(SceneObject* go, const TypeInfo& type, const std::string& funcName);
  static void ExecuteAll(SceneObject* root, const TypeInfo& type, const std::string& funcName);
  template <class T>
  static void Execute(SceneObject* go, const std::string& funcName) {
    Execute(go, T::StaticType(), funcName);
  }
  template <class T>
  static void ExecuteAll(SceneObject* root, const std::string& funcName) {
    ExecuteAll(root, T::StaticType(), funcName);
  }

  // Names and text.
  static std::string GetTypeName(const TypeInfo& type);
  static std::string GetTypeName(const Object* obj);
  template <class T>
  static std::string GetTypeName() {
    return GetTypeName(T::StaticType());
  }
  static std::string GetFuncName(const Object* obj, const std::optional<std::string>& method);
  static std::optional<std::vector<std::string>> SplitString(const std::optional<std::string>& str);
  static std::optional<std::string> KeyToCaption(KeyCode key);

  // Small values.
  static Vector2 screenSize();
  static Vector3 Round(Vector3 v);
  static std::array<Vector3, 4> Coords(float h, float w);

  // Registered names of the engine's own types may carry this namespace; GetTypeName drops it.
  static constexpr const char* ENGINE_NAMESPACE = "Engine";
};

// A by-name lookup found several methods of the name.
class AmbiguousMatchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A method was called with a number of arguments it does not take.
class TargetParameterCountError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
