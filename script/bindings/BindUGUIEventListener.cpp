// The event listener for script code: its callback fields take Lua functions through the
// registered actions (scene object [, value]); reading one tells whether it is installed.
#include <functional>
#include <string>

#include "platform/script/Bind.h"
#include "platform/script/Delegates.h"
#include "script/bindings/Bindings.h"
#include "ui/UGUIEventListener.h"

namespace {
// Registered as "Get" together with the next form, which also passes a value along to the
// listener's Get.
UGUIEventListener* ListenerGet(SceneObject* go) { return UGUIEventListener::Get(go); }
UGUIEventListener* ListenerGetWith(SceneObject* go, const Value& obj) { return UGUIEventListener::Get(go, obj); }
Value ListenerParameter(const UGUIEventListener& l) { return l.parameter; }
// The parameter is stored as a plain Value on the listener; it is not among the arguments of the
// callbacks below, so a handler that needs it reads it from the listener.
void SetListenerParameter(UGUIEventListener& l, const Value& v) { l.parameter = v; }
// Each field holds one callback, so assigning a new one replaces the old. This differs from a
// tween's finish callbacks, which can be added to.
void SetOnClick(UGUIEventListener& l, const std::function<void(SceneObject*)>& f) { l.onClick = f; }
void SetOnSubmit(UGUIEventListener& l, const std::function<void(SceneObject*)>& f) { l.onSubmit = f; }
// Takes a second argument, the new state, after the scene object; the toggle callback has the same
// shape.
void SetOnHover(UGUIEventListener& l, const std::function<void(SceneObject*, bool)>& f) { l.onHover = f; }
void SetOnToggle(UGUIEventListener& l, const std::function<void(SceneObject*, bool)>& f) { l.onToggleChanged = f; }
void SetOnSlider(UGUIEventListener& l, const std::function<void(SceneObject*, float)>& f) { l.onSliderChanged = f; }
void SetOnScrollbar(UGUIEventListener& l, const std::function<void(SceneObject*, float)>& f) {
  l.onScrollbarChanged = f;
}
void SetOnDropDown(UGUIEventListener& l, const std::function<void(SceneObject*, int)>& f) {
  // The registered action takes an int while the host delegate passes std::int32_t, so a lambda
  // joins the two signatures. It captures f by value because it outlives this call.
  l.onDrapDownChanged = UGUIEventListener::IntDelegate([f](SceneObject* o, std::int32_t i) { f(o, i); });
}
void SetOnInput(UGUIEventListener& l, const std::function<void(SceneObject*, std::string)>& f) {
  // The host passes the text by reference and the action takes it by value, so the handler works
  // on its own copy of the string.
  l.onInputFieldChanged = UGUIEventListener::StringDelegate([f](SceneObject* o, const std::string& s) { f(o, s); });
}
// One template serves every callback field, with the member pointer as its argument. The result is
// a bool, so a script cannot read a handler out, replace it and later put it back; it has to keep
// the function itself.
template <auto Field>
bool Installed(const UGUIEventListener& l) { return static_cast<bool>(l.*Field); }
}  // namespace

void BindUGUIEventListener() {
  // Each property pairs an Installed getter with a setter for the same member, and the two must
  // name the same field. Script names follow the host members exactly, so the drop-down event is
  // spelled onDrapDownChanged in scripts too, although its setter here is spelled differently.
  ScriptBinding<UGUIEventListener>()
      .Summary("relays a UI object's events to callback fields (UGUIEventListener.Get(obj))")
      .Static<&ListenerGet>("Get")
      .Static<&ListenerGetWith>("Get")
      .Property<&ListenerParameter, &SetListenerParameter>("parameter")
      .Property<&Installed<&UGUIEventListener::onClick>, &SetOnClick>("onClick")
      .Property<&Installed<&UGUIEventListener::onSubmit>, &SetOnSubmit>("onSubmit")
      .Property<&Installed<&UGUIEventListener::onHover>, &SetOnHover>("onHover")
      .Property<&Installed<&UGUIEventListener::onToggleChanged>, &SetOnToggle>("onToggleChanged")
      .Property<&Installed<&UGUIEventListener::onSliderChanged>, &SetOnSlider>("onSliderChanged")
      .Property<&Installed<&UGUIEventListener::onScrollbarChanged>, &SetOnScrollbar>("onScrollbarChanged")
      .Property<&Installed<&UGUIEventListener::onDrapDownChanged>, &SetOnDropDown>("onDrapDownChanged")
      .Property<&Installed<&UGUIEventListener::onInputFieldChanged>, &SetOnInput>("onInputFieldChanged");
}
