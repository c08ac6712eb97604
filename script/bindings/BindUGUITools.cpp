// UGUITools: the scene-tree helpers, the key list and captions and the constants. The helpers'
// errors (an ambiguous Execute, a missing parent) reach script code as script errors.
#include <optional>
#include <string>
#include <vector>

#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/bindings/Bindings.h"
#include "ui/UGUITools.h"

SHELL_SCRIPT_ENUM(KeyCode, "KeyCode");

namespace {
float WaitTime() { return UGUITools::WAIT_TIME; }
int ReconnectNum() { return UGUITools::RECONNECT_NUM; }
int DisconnectCheck() { return UGUITools::DISCONNECT_CHECK; }
std::vector<KeyCode> Keys() { return UGUITools::keys(); }

// Where a missing argument has a meaning, a destroyed object is missing as nil is (not an error).
SceneObject* AddChild(MissingOr<SceneObject> parent) { return UGUITools::AddChild(parent.object); }
SceneObject* AddChildUndo(MissingOr<SceneObject> parent, bool undo) { return UGUITools::AddChild(parent.object, undo); }
SceneObject* AddChildOf(SceneObject* parent, SceneObject* prefab) { return UGUITools::AddChild(parent, prefab); }
Component* AddChildWith(SceneObject* parent, const TypeInfo* type) { return UGUITools::AddChild(parent, *type); }
Component* AddChildWithUndo(SceneObject* parent, const TypeInfo* type, bool undo) {
  return UGUITools::AddChild(parent, *type, undo);
}
void RegisterUndo(Object* obj, const std::string& name) { UGUITools::RegisterUndo(obj, name); }
void SetDirty(Object* obj) { UGUITools::SetDirty(obj); }
void Destroy(MissingOr<Object> obj) { UGUITools::Destroy(obj.object); }
void DestroyChildren(MissingOr<Transform> t) { UGUITools::DestroyChildren(t.object); }
void DestroyImmediate(MissingOr<Object> obj) { UGUITools::DestroyImmediate(obj.object); }
bool IsActiveOf(MissingOr<const Component> c) { return UGUITools::IsActive(c.object); }
// A destroyed argument is missing to both forms alike, so the first one answers it.
bool GetActiveOfComponent(MissingOr<const Component> c) { return UGUITools::GetActive(c.object); }
bool GetActiveOfObject(MissingOr<const SceneObject> o) { return UGUITools::GetActive(o.object); }
bool IsChild(MissingOr<const Transform> parent, MissingOr<const Transform> child) {
  return UGUITools::IsChild(parent.object, child.object);
}
Component* FindInParentsOfObject(MissingOr<const SceneObject> go, const TypeInfo* type) {
  return UGUITools::FindInParents(go.object, *type);
}
Component* FindInParentsOfTransform(MissingOr<const Transform> t, const TypeInfo* type) {
  return UGUITools::FindInParents(t.object, *type);
}
std::vector<Component*> FindActive(const TypeInfo* type) { return UGUITools::FindActive(*type); }
void Broadcast(const std::string& name) { UGUITools::Broadcast(name); }
void BroadcastWith(const std::string& name, const Value& param) { UGUITools::Broadcast(name, param); }
void Execute(SceneObject* go, const TypeInfo* type, const std::string& name) { UGUITools::Execute(go, *type, name); }
void ExecuteAll(SceneObject* root, const TypeInfo* type, const std::string& name) {
  UGUITools::ExecuteAll(root, *type, name);
}
std::string TypeNameOfType(const TypeInfo* type) { return UGUITools::GetTypeName(*type); }
std::string TypeNameOfObject(MissingOr<const Object> obj) { return UGUITools::GetTypeName(obj.object); }
std::optional<std::string> FuncName(const Object* obj, const std::optional<std::string>& method) {
  return UGUITools::GetFuncName(obj, method);
}
// A nil text gives nil; otherwise a Lua sequence of the parts.
int SplitString(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    const std::optional<std::string> parts = LuaArg<std::optional<std::string>>::Get(L, 1);
    const std::optional<std::vector<std::string>> split = UGUITools::SplitString(parts);
    if (split) LuaArg<std::vector<std::string>>::Push(L, *split);
    else lua_pushnil(L);
    return 1;
  });
}
std::optional<std::string> KeyToCaption(KeyCode key) { return UGUITools::KeyToCaption(key); }
int Coords(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    const float h = LuaArg<float>::Get(L, 1);
    const float w = LuaArg<float>::Get(L, 2);
    const std::array<Vector3, 4> corners = UGUITools::Coords(h, w);
    LuaArg<std::vector<Vector3>>::Push(L, std::vector<Vector3>(corners.begin(), corners.end()));
    return 1;
  });
}
}  // namespace

void BindUGUITools() {
  ScriptEnum<KeyCode>("KeyCode")
      .Value("None", KeyCode::None)
      .Value("Backspace", KeyCode::Backspace)
      .Value("Tab", KeyCode::Tab)
      .Value("Clear", KeyCode::Clear)
      .Value("Return", KeyCode::Return)
      .Value("Pause", KeyCode::Pause)
      .Value("Escape", KeyCode::Escape)
      .Value("Space", KeyCode::Space)
      .Value("Percent", KeyCode::Percent)
      .Value("Alpha0", KeyCode::Alpha0)
      .Value("A", KeyCode::A)
      .Value("Z", KeyCode::Z)
      .Value("Delete", KeyCode::Delete)
      .Value("Keypad0", KeyCode::Keypad0)
      .Value("KeypadEnter", KeyCode::KeypadEnter)
      .Value("UpArrow", KeyCode::UpArrow)
      .Value("F1", KeyCode::F1)
      .Value("F15", KeyCode::F15)
      .Value("Mouse0", KeyCode::Mouse0)
      .Value("Mouse1", KeyCode::Mouse1)
      .Value("Mouse2", KeyCode::Mouse2)
      .Value("Mouse6", KeyCode::Mouse6)
      .Value("JoystickButton0", KeyCode::JoystickButton0)
      .Value("JoystickButton19", KeyCode::JoystickButton19);

  ScriptBinding<UGUITools>("UGUITools")
      .Summary("static helpers that build and tidy scene trees, key captions and the connection constants")
      .StaticProperty<&WaitTime>("WAIT_TIME")
      .StaticProperty<&ReconnectNum>("RECONNECT_NUM")
      .StaticProperty<&DisconnectCheck>("DISCONNECT_CHECK")
      .StaticProperty<&Keys>("keys")
      .Static<&AddChild>("AddChild")
      .Static<&AddChildUndo>("AddChild")
      .Static<&AddChildOf>("AddChild")
      .Static<&AddChildWith>("AddChild")
      .Static<&AddChildWithUndo>("AddChild")
      .Static<&UGUITools::SetParent>("SetParent")
      .Static<&UGUITools::SetPTransformParent>("SetPTransformParent")
      .Static<&Destroy>("Destroy")
      .Static<&DestroyChildren>("DestroyChildren")
      .Static<&DestroyImmediate>("DestroyImmediate")
      .Static<&RegisterUndo>("RegisterUndo")
      .Static<&SetDirty>("SetDirty")
      .Static<&UGUITools::SetActiveSelf>("SetActiveSelf")
      .Static<&UGUITools::SetActiveChildren>("SetActiveChildren")
      .Static<&IsActiveOf>("IsActive")
      .Static<&GetActiveOfObject>("GetActive")
      .Static<&GetActiveOfComponent>("GetActive")
      .Static<&UGUITools::SetLayer>("SetLayer")
      .Static<&UGUITools::SetChildLayer>("SetChildLayer")
      .Static<&UGUITools::GetRoot>("GetRoot")
      .Static<&IsChild>("IsChild")
      .Static<&FindInParentsOfObject>("FindInParents")
      .Static<&FindInParentsOfTransform>("FindInParents")
      .Static<&FindActive>("FindActive")
      .Static<&Broadcast>("Broadcast")
      .Static<&BroadcastWith>("Broadcast")
      .Static<&Execute>("Execute")
      .Static<&ExecuteAll>("ExecuteAll")
      .Static<&TypeNameOfType>("GetTypeName")
      .Static<&TypeNameOfObject>("GetTypeName")
      .Static<&FuncName>("GetFuncName")
      .Raw("SplitString", ScriptMember::Kind::Static, &SplitString, 1, {"string?"}, "string[]?")
      .Static<&KeyToCaption>("KeyToCaption")
      .StaticProperty<&UGUITools::screenSize>("screenSize")
      .Static<&UGUITools::Round>("Round")
      .Raw("Coords", ScriptMember::Kind::Static, &Coords, 2, {"number", "number"}, "Vector3[]");
}
