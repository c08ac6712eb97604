// UGUITools: the scene-tree helpers, the key list and captions and the constants. The helpers'
// errors (an ambiguous Execute, a missing parent) reach script code as script errors.
#include <optional>
#include <string>
#include <vector>

#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/bindings/Bindings.h"
#include "ui/UGUITools.h"

// The same name is given to ScriptEnum in BindUGUITools; the two have to be changed together.
SHELL_SCRIPT_ENUM(KeyCode, "KeyCode");

namespace {
// The constants are wrapped in functions because StaticProperty takes a function to call for the
// value. There is no setter, so scripts can only read them.
float WaitTime() { return UGUITools::WAIT_TIME; }
int ReconnectNum() { return UGUITools::RECONNECT_NUM; }
int DisconnectCheck() { return UGUITools::DISCONNECT_CHECK; }
// Returns a new vector on each read, so a script that loops over the keys does better to read it
// once before the loop.
std::vector<KeyCode> Keys() { return UGUITools::keys(); }

// Where a missing argument has a meaning, a destroyed object is missing as nil is (not an error).
SceneObject* AddChild(MissingOr<SceneObject> parent) { return UGUITools::AddChild(parent.object); }
// Treats the parent as AddChild does, so a destroyed one means the root here too.
SceneObject* AddChildUndo(MissingOr<SceneObject> parent, bool undo) { return UGUITools::AddChild(parent.object, undo); }
// Plain pointers, unlike the two forms above: a destroyed parent or prefab is an error here and
// isn't taken as missing.
SceneObject* AddChildOf(SceneObject* parent, SceneObject* prefab) { return UGUITools::AddChild(parent, prefab); }
// `type` arrives as a class table and is passed on by reference. The result is the new component,
// not the object made to hold it.
Component* AddChildWith(SceneObject* parent, const TypeInfo* type) { return UGUITools::AddChild(parent, *type); }
Component* AddChildWithUndo(SceneObject* parent, const TypeInfo* type, bool undo) {
  return UGUITools::AddChild(parent, *type, undo);
}
// Together with SetDirty, lets shared script code make these calls at run time without a check of
// its own.
void RegisterUndo(Object* obj, const std::string& name) { UGUITools::RegisterUndo(obj, name); }
void SetDirty(Object* obj) { UGUITools::SetDirty(obj); }
// Accepts nil and destroyed objects alike, so a script may destroy the same object twice. It
// differs from DestroyImmediate in when the object leaves its parent: here at once, so a count of
// the parent's children taken right afterwards no longer includes it.
void Destroy(MissingOr<Object> obj) { UGUITools::Destroy(obj.object); }
// The children are off `t` as soon as this returns, so new ones can be added in the same frame
// without mixing with the old.
void DestroyChildren(MissingOr<Transform> t) { UGUITools::DestroyChildren(t.object); }
// In spite of the name, the object lasts until the end of the frame and stays under its parent
// until then.
void DestroyImmediate(MissingOr<Object> obj) { UGUITools::DestroyImmediate(obj.object); }
// Asks for two things, the component being enabled and its object being active in the hierarchy,
// so an enabled component under an inactive parent gives false.
bool IsActiveOf(MissingOr<const Component> c) { return UGUITools::IsActive(c.object); }
// A destroyed argument is missing to both forms alike, so the first one answers it.
bool GetActiveOfComponent(MissingOr<const Component> c) { return UGUITools::GetActive(c.object); }
// Looks at the object only. The component form also needs the component to be enabled, so the two
// can differ for a disabled component on an active object.
bool GetActiveOfObject(MissingOr<const SceneObject> o) { return UGUITools::GetActive(o.object); }
// An object counts as its own child: IsChild(a, a) is true. Code that wants only objects strictly
// below has to compare the two first.
bool IsChild(MissingOr<const Transform> parent, MissingOr<const Transform> child) {
  return UGUITools::IsChild(parent.object, child.object);
}
// The search starts on `go` itself and then climbs, so a component on the object wins over one on
// its parent.
Component* FindInParentsOfObject(MissingOr<const SceneObject> go, const TypeInfo* type) {
  return UGUITools::FindInParents(go.object, *type);
}
// Same search as FindInParentsOfObject, begun from a transform. Both are registered as
// FindInParents, and the type of the first argument decides between them.
Component* FindInParentsOfTransform(MissingOr<const Transform> t, const TypeInfo* type) {
  return UGUITools::FindInParents(t.object, *type);
}
// Skips disabled components and those under inactive objects, so an empty list doesn't mean that
// no such component exists.
std::vector<Component*> FindActive(const TypeInfo* type) { return UGUITools::FindActive(*type); }
// Active objects only: one that is inactive when the message goes out doesn't get it later.
void Broadcast(const std::string& name) { UGUITools::Broadcast(name); }
void BroadcastWith(const std::string& name, const Value& param) { UGUITools::Broadcast(name, param); }
// The method is found by its name at run time, so renaming a C++ or script method won't show up
// here as a build error.
void Execute(SceneObject* go, const TypeInfo* type, const std::string& name) { UGUITools::Execute(go, *type, name); }
// Visits `root` first and then goes down depth first, so a parent's method runs before those of
// its children.
void ExecuteAll(SceneObject* root, const TypeInfo* type, const std::string& name) {
  UGUITools::ExecuteAll(root, *type, name);
}
// Shares the script name GetTypeName with the object form below: a class table comes here, an
// instance goes there.
std::string TypeNameOfType(const TypeInfo* type) { return UGUITools::GetTypeName(*type); }
// A missing object gives the text "Null" and not nil, so the result can be joined to other text
// without a check.
std::string TypeNameOfObject(MissingOr<const Object> obj) { return UGUITools::GetTypeName(obj.object); }
// The method name is optional: with it the result has the form "Type/method", without it just
// "Type". The text for a missing object is "<null>", which differs from the "Null" of GetTypeName,
// so code that compares must use the right one.
std::optional<std::string> FuncName(const Object* obj, const std::optional<std::string>& method) {
  return UGUITools::GetFuncName(obj, method);
}
// A nil text gives nil; otherwise a Lua sequence of the parts.
int SplitString(lua_State* L) {
  // Handles the Lua stack itself, so its argument and result types are written out by hand in the
  // Raw row below and must be kept in step with this body.
  return script_host::Guarded(L, [](lua_State* L) {
    // Reading an optional keeps nil apart from a real string and lets nil through without an
    // error.
    const std::optional<std::string> parts = LuaArg<std::optional<std::string>>::Get(L, 1);
    // For example, "ui_main_panel" gives the three parts "ui", "main" and "panel". An empty string
    // gives no list at all, the same as nil.
    const std::optional<std::vector<std::string>> split = UGUITools::SplitString(parts);
    // Exactly one value is pushed on either branch, a table or nil, which is what the returned 1
    // relies on.
    if (split) LuaArg<std::vector<std::string>>::Push(L, *split);
    else lua_pushnil(L);
    return 1;
  });
}
// An empty optional reaches the script as nil, so a caption has to be checked before it is joined
// to other text.
std::optional<std::string> KeyToCaption(KeyCode key) { return UGUITools::KeyToCaption(key); }
int Coords(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    // Height comes first and width second, the reverse of the usual order. Coords(2, 3) is 2 high
    // and 3 wide and gives (0,0,1), (0,2,1), (3,2,1), (3,0,1).
    const float h = LuaArg<float>::Get(L, 1);
    const float w = LuaArg<float>::Get(L, 2);
    const std::array<Vector3, 4> corners = UGUITools::Coords(h, w);
    // The array is copied into a vector so that the vector adapter can push it as a Lua sequence,
    // with the origin corner at index 1.
    LuaArg<std::vector<Vector3>>::Push(L, std::vector<Vector3>(corners.begin(), corners.end()));
    // One result: the table that holds the four corners, not four separate values.
    return 1;
  });
}
}  // namespace

void BindUGUITools() {
  // Only the keys listed get a name in the script table. Several rows mark just the ends of a run,
  // such as A and Z or F1 and F15, so a script that needs a key between them by name needs a new
  // row here.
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

  // Several C++ functions share a script name, and their argument types have to keep them apart.
  // AddChild has five forms: object; object and bool; object and object; object and type; object,
  // type and bool. The three with two arguments differ only in the second one, so another form
  // must not repeat one of these patterns.
  ScriptBinding<UGUITools>("UGUITools")
      .Summary("static helpers that build and tidy scene trees, key captions and the connection constants")
      .StaticProperty<&WaitTime>("WAIT_TIME")
      .Doc("a wait in seconds (3)")
      .StaticProperty<&ReconnectNum>("RECONNECT_NUM")
      .Doc("a number of reconnection attempts (3)")
      .StaticProperty<&DisconnectCheck>("DISCONNECT_CHECK")
      .Doc("a disconnect check value (118)")
      .StaticProperty<&Keys>("keys")
      .Doc("every key with a caption except mouse buttons 0 to 2, ascending")
      .Static<&AddChild>("AddChild")
      .Doc("a new empty object under `parent` (at the root when missing), at its local origin on the parent's layer", {"parent"})
      .Static<&AddChildUndo>("AddChild")
      .Doc("a new empty object under `parent`, as AddChild(parent); `undo` changes nothing here", {"parent", "undo"})
      .Static<&AddChildOf>("AddChild")
      .Doc("a clone of `prefab` under `parent`, reset like AddChild(parent); an error if `prefab` is missing", {"parent", "prefab"})
      .Static<&AddChildWith>("AddChild")
      .Doc("the `type` component added to a new object under `parent` named after `type`", {"parent", "type"})
      .Static<&AddChildWithUndo>("AddChild")
      .Doc("as AddChild(parent, type); `undo` changes nothing here", {"parent", "type", "undo"})
      .Static<&UGUITools::SetParent>("SetParent")
      .Doc("moves `c` under `p` (nil: to the root) at local origin and unit scale; an error when `c` is missing", {"p", "c"})
      .Static<&UGUITools::SetPTransformParent>("SetPTransformParent")
      .Doc("moves transform `c` under `p` (nil: to the root) at unit scale; an error when `c` is missing", {"p", "c"})
      .Static<&Destroy>("Destroy")
      .Doc("destroys `obj` at the end of the frame; an object or transform leaves its parent at once", {"obj"})
      .Static<&DestroyChildren>("DestroyChildren")
      .Doc("detaches every child of `t` now and destroys them at the end of the frame", {"t"})
      .Static<&DestroyImmediate>("DestroyImmediate")
      .Doc("destroys `obj` at the end of the frame without detaching it first; missing does nothing", {"obj"})
      .Static<&RegisterUndo>("RegisterUndo")
      .Doc("does nothing (there is no undo at run time)", {"obj", "name"})
      .Static<&SetDirty>("SetDirty")
      .Doc("does nothing (there is nothing to mark dirty at run time)", {"obj"})
      .Static<&UGUITools::SetActiveSelf>("SetActiveSelf")
      .Doc("activates or deactivates `go`; an error when it is missing", {"go", "state"})
      .Static<&UGUITools::SetActiveChildren>("SetActiveChildren")
      .Doc("activates or deactivates every direct child of `go`; an error when it is missing", {"go", "state"})
      .Static<&IsActiveOf>("IsActive")
      .Doc("whether `mb` is enabled and its object active in the hierarchy (false when missing)", {"mb"})
      .Static<&GetActiveOfObject>("GetActive")
      .Doc("whether `go` is active in the hierarchy (false when missing)", {"go"})
      .Static<&GetActiveOfComponent>("GetActive")
      .Doc("whether `mb` is enabled and its object active in the hierarchy (false when missing)", {"mb"})
      .Static<&UGUITools::SetLayer>("SetLayer")
      .Doc("sets the layer of `go` and all below it; an error when it is missing", {"go", "layer"})
      .Static<&UGUITools::SetChildLayer>("SetChildLayer")
      .Doc("sets the layer of everything below `t`, not of `t` itself; an error when it is missing", {"t", "layer"})
      .Static<&UGUITools::GetRoot>("GetRoot")
      .Doc("the topmost ancestor of `go` (itself at the root); an error when it is missing", {"go"})
      .Static<&IsChild>("IsChild")
      .Doc("whether `child` is `parent` or below it (false when either is missing)", {"parent", "child"})
      .Static<&FindInParentsOfObject>("FindInParents")
      .Doc("the first `type` component on `go` or its nearest ancestor having one, or nil", {"go", "type"})
      .Static<&FindInParentsOfTransform>("FindInParents")
      .Doc("the first `type` component on the object of `trans` or its nearest ancestor having one, or nil", {"trans", "type"})
      .Static<&FindActive>("FindActive")
      .Doc("the enabled `type` components on objects active in the hierarchy, in tree order", {"type"})
      .Static<&Broadcast>("Broadcast")
      .Doc("sends the message `funcName` to every object active in the hierarchy", {"funcName"})
      .Static<&BroadcastWith>("Broadcast")
      .Doc("sends the message `funcName` with `param` to every object active in the hierarchy", {"funcName", "param"})
      .Static<&Execute>("Execute")
      .Doc("calls the method `funcName` with no arguments on each `type` component of `go`", {"go", "type", "funcName"})
      .Static<&ExecuteAll>("ExecuteAll")
      .Doc("Execute on `root` and then, depth first, on every object below it", {"root", "type", "funcName"})
      .Static<&TypeNameOfType>("GetTypeName")
      .Doc("the name of `type` without a leading UI or engine namespace prefix", {"type"})
      .Static<&TypeNameOfObject>("GetTypeName")
      .Doc("the type name of `obj` as GetTypeName(type) gives it; \"Null\" when missing", {"obj"})
      .Static<&FuncName>("GetFuncName")
      .Doc("\"Type/method\" for `obj` (just \"Type\" without a method); \"<null>\" when `obj` is missing", {"obj", "method"})
      .Raw("SplitString", ScriptMember::Kind::Static, &SplitString, 1, {"string?"}, "string[]?")
      .Doc("the parts of `str` between underscores; nil for nil or an empty string", {"str"})
      .Static<&KeyToCaption>("KeyToCaption")
      .Doc("the short caption of `key`, or nil for a key without one", {"key"})
      .StaticProperty<&UGUITools::screenSize>("screenSize")
      .Doc("the screen width and height in pixels")
      .Static<&UGUITools::Round>("Round")
      .Doc("`v` with each component rounded to the nearest integer, halves to even", {"v"})
      .Raw("Coords", ScriptMember::Kind::Static, &Coords, 2, {"number", "number"}, "Vector3[]")
      .Doc("the four corners (z 1) of a `w` by `h` rectangle from the origin: (0,0), (0,h), (w,h), (w,0)", {"h", "w"});
}
