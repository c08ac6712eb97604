// The event listener for script code: its callback fields take Lua functions through the
// registered actions (scene object [, value]); reading one tells whether it is installed.
#include <functional>
#include <string>

#include "platform/script/Bind.h"
#include "platform/script/Delegates.h"
#include "script/bindings/Bindings.h"
#include "ui/UGUIEventListener.h"

namespace {
// This and ListenerGetWith are both registered as Get; the number of arguments picks one.
UGUIEventListener* ListenerGet(SceneObject* go) { return UGUIEventListener::Get(go); }
// Also writes the listener's parameter, so calling it on an object that already has a listener
// replaces the value kept there. The form with one argument is the one to use for a plain lookup.
UGUIEventListener* ListenerGetWith(SceneObject* go, const Value& obj) { return UGUIEventListener::Get(go, obj); }
// Gives back the stored Value whatever its type; the binding doesn't look inside it.
Value ListenerParameter(const UGUIEventListener& l) { return l.parameter; }
void SetListenerParameter(UGUIEventListener& l, const Value& v) { l.parameter = v; }
// Assigns and doesn't add: a second function put in the field takes the place of the first. The
// same holds for the other setters here.
void SetOnClick(UGUIEventListener& l, const std::function<void(SceneObject*)>& f) { l.onClick = f; }
void SetOnSubmit(UGUIEventListener& l, const std::function<void(SceneObject*)>& f) { l.onSubmit = f; }
// The second argument is the hover state, so one function serves both enter and exit.
void SetOnHover(UGUIEventListener& l, const std::function<void(SceneObject*, bool)>& f) { l.onHover = f; }
void SetOnToggle(UGUIEventListener& l, const std::function<void(SceneObject*, bool)>& f) { l.onToggleChanged = f; }
void SetOnSlider(UGUIEventListener& l, const std::function<void(SceneObject*, float)>& f) { l.onSliderChanged = f; }
void SetOnScrollbar(UGUIEventListener& l, const std::function<void(SceneObject*, float)>& f) {
  l.onScrollbarChanged = f;
}
void SetOnDropDown(UGUIEventListener& l, const std::function<void(SceneObject*, int)>& f) {
  // The lambda bridges the delegate's std::int32_t and the int of the registered action. It
  // captures `f` by copy, because the reference ends when the setter returns while the delegate is
  // called later.
  l.onDrapDownChanged = UGUIEventListener::IntDelegate([f](SceneObject* o, std::int32_t i) { f(o, i); });
}
void SetOnInput(UGUIEventListener& l, const std::function<void(SceneObject*, std::string)>& f) {
  // Passes the text on from a const reference to a function that takes a string by value, so each
  // call gives the script function its own copy. `f` is captured by copy here for the same reason
  // as in SetOnDropDown.
  l.onInputFieldChanged = UGUIEventListener::StringDelegate([f](SceneObject* o, const std::string& s) { f(o, s); });
}
// One template covers the getters of all eight callback fields: the member pointer picks the field
// and the cast asks whether it holds anything. What a script reads is therefore true or false and
// never the function it assigned.
template <auto Field>
bool Installed(const UGUIEventListener& l) { return static_cast<bool>(l.*Field); }
}  // namespace

// The script names match the C++ fields letter for letter, onDrapDownChanged included, so scripts
// have to use that spelling. A new callback field needs a setter above and an Installed instance
// here.
void BindUGUIEventListener() {
  ScriptBinding<UGUIEventListener>()
      .Summary("relays a UI object's events to callback fields (UGUIEventListener.Get(obj))")
      .Static<&ListenerGet>("Get")
      .Doc("the listener on `go`, added when there is none; NullReferenceError for a missing object", {"go"})
      .Static<&ListenerGetWith>("Get")
      .Doc("the listener on `go` (added when there is none) with parameter set to `obj`", {"go", "obj"})
      .Property<&ListenerParameter, &SetListenerParameter>("parameter")
      .Doc("a value of the script code's choosing kept on the listener")
      .Property<&Installed<&UGUIEventListener::onClick>, &SetOnClick>("onClick")
      .Doc("called with the object on a click; reads whether one is installed")
      .Property<&Installed<&UGUIEventListener::onSubmit>, &SetOnSubmit>("onSubmit")
      .Doc("called with the object on a submit; reads whether one is installed")
      .Property<&Installed<&UGUIEventListener::onHover>, &SetOnHover>("onHover")
      .Doc("called with the object and true on pointer enter, false on exit; reads whether one is installed")
      .Property<&Installed<&UGUIEventListener::onToggleChanged>, &SetOnToggle>("onToggleChanged")
      .Doc("called with the object and the toggle's new state; reads whether one is installed")
      .Property<&Installed<&UGUIEventListener::onSliderChanged>, &SetOnSlider>("onSliderChanged")
      .Doc("called with the object and the slider's new value; reads whether one is installed")
      .Property<&Installed<&UGUIEventListener::onScrollbarChanged>, &SetOnScrollbar>("onScrollbarChanged")
      .Doc("called with the object and the scrollbar's new value; reads whether one is installed")
      .Property<&Installed<&UGUIEventListener::onDrapDownChanged>, &SetOnDropDown>("onDrapDownChanged")
      .Doc("called with the object and the dropdown's new index; reads whether one is installed")
      .Property<&Installed<&UGUIEventListener::onInputFieldChanged>, &SetOnInput>("onInputFieldChanged")
      .Doc("called with the object and the input field's new text; reads whether one is installed");
}
