// The UI controls script code builds screens from (toggles, scrollbars, scroll rectangles, input
// fields, the parameterised buttons and toggles, the event listener) and the event system's
// synthetic input, so that a module can build a screen, click, drag, scroll and read the results.
#include <functional>
#include <string>

#include "platform/script/Bind.h"
#include "platform/script/ScriptEvents.h"
#include "platform/script/ValueTypes.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "script/adapters/UiValueArgs.h"
#include "script/bindings/Bindings.h"
#include "ui/ButtonWithParams.h"
#include "ui/ScrollRectEnhanced.h"
#include "ui/ToggleWithParams.h"
#include "ui/UGUIEventListener.h"

// The string is the enum's script name and is repeated in the ScriptEnum call in BindUiControls;
// keep the two the same.
SHELL_SCRIPT_ENUM(ScrollbarDirection, "ScrollbarDirection");
SHELL_SCRIPT_ENUM(ScrollMovementType, "ScrollMovementType");
SHELL_SCRIPT_ENUM(PointerButton, "PointerButton");

using ToggleChange = ScriptEventRef<Toggle, &Toggle::onValueChanged>;
using ScrollbarChange = ScriptEventRef<Scrollbar, &Scrollbar::onValueChanged>;
using ScrollRectChange = ScriptEventRef<ScrollRect, &ScrollRect::onValueChanged>;
using InputChange = ScriptEventRef<InputField, &InputField::onValueChanged>;
using InputEndEdit = ScriptEventRef<InputField, &InputField::onEndEdit>;
using InputSubmit = ScriptEventRef<InputField, &InputField::onSubmit>;
using ParamsClick = ScriptEventRef<ButtonWithParams, &ButtonWithParams::onClick>;
using ParamsLongPress = ScriptEventRef<ToggleWithParams, &ToggleWithParams::OnLongPress>;
using BeginDrag = ScriptEventRef<ScrollRectEnhanced, &ScrollRectEnhanced::onBeginDragEvent>;
using EndDrag = ScriptEventRef<ScrollRectEnhanced, &ScrollRectEnhanced::onEndDragEvent>;
// Every event alias needs its own script name, because ScriptEventRef is a different type for each
// pair of owner and event member.
SHELL_SCRIPT_VALUE_TYPE(ToggleChange, "ToggleEvent");
SHELL_SCRIPT_VALUE_TYPE(ScrollbarChange, "ScrollbarEvent");
SHELL_SCRIPT_VALUE_TYPE(ScrollRectChange, "ScrollRectEvent");
// InputField has three events, so it has three reference types; the owner alone would not tell
// them apart.
SHELL_SCRIPT_VALUE_TYPE(InputChange, "InputFieldChangeEvent");
SHELL_SCRIPT_VALUE_TYPE(InputEndEdit, "InputFieldEndEditEvent");
SHELL_SCRIPT_VALUE_TYPE(InputSubmit, "InputFieldSubmitEvent");
SHELL_SCRIPT_VALUE_TYPE(ParamsClick, "ButtonWithParamsClickedEvent");
SHELL_SCRIPT_VALUE_TYPE(ParamsLongPress, "ToggleLongPressEvent");
SHELL_SCRIPT_VALUE_TYPE(BeginDrag, "ScrollRectBeginDragEvent");
SHELL_SCRIPT_VALUE_TYPE(EndDrag, "ScrollRectEndDragEvent");

namespace {
// One template replaces a separate getter for every event. E is the reference type, which already
// names the event member, and O is the control that owns it. E appears only as the return type and
// cannot be deduced, so the bindings spell out both, as in EventOf<ToggleChange, Toggle>.
template <class E, class O>
E EventOf(O& owner) {
  // The reference stores a handle instead of a pointer, because script may keep it longer than the
  // control lives.
  return E{Handle<O>(&owner)};
}

// Toggle
void SetIsOn(Toggle& t, bool v) { t.SetIsOn(v); }
// Script gets this as a method with no matching getter, so it can set the graphic but not read it
// back; SetGroup works the same way.
void SetGraphic(Toggle& t, Graphic* g) { t.SetGraphic(g); }
void SetGroup(Toggle& t, ToggleGroup* g) { t.SetGroup(g); }
// Returns a list by value, so a script can switch toggles while looping over it without disturbing
// the loop.
std::vector<Toggle*> ActiveToggles(const ToggleGroup& g) { return g.ActiveToggles(); }
// Fixes the flag to true, so the script method SetAllTogglesOff takes no argument and offers no
// other choice.
void AllOff(ToggleGroup& g) { g.SetAllTogglesOff(true); }

// ScrollRect
void SetContent(ScrollRect& s, RectTransform* t) { s.SetContent(t); }
// Like the other ScrollRect setters here, this gives the binding a plain one-pointer signature and
// passes the pointer straight on.
void SetViewport(ScrollRect& s, RectTransform* t) { s.SetViewport(t); }
void SetHorizontalScrollbar(ScrollRect& s, Scrollbar* b) { s.SetHorizontalScrollbar(b); }
void SetVerticalScrollbar(ScrollRect& s, Scrollbar* b) { s.SetVerticalScrollbar(b); }

// ButtonWithParams and ToggleWithParams
Value ButtonParam(const ButtonWithParams& b) { return b.param; }
// param is a Value, so script may attach whatever a Value can carry; the new one replaces the old.
void SetButtonParam(ButtonWithParams& b, const Value& v) { b.param = v; }
Value ToggleParam(const ToggleWithParams& t) { return t.param; }
void SetToggleParam(ToggleWithParams& t, const Value& v) { t.param = v; }

// UGUIEventListener: callback fields take Lua functions through the registered actions.
UGUIEventListener* ListenerGet(SceneObject* go) { return UGUIEventListener::Get(go); }
// The second form of Get, with an extra value handed on to the listener class. Both forms share
// the script name and differ by argument count.
UGUIEventListener* ListenerGetWith(SceneObject* go, const Value& obj) { return UGUIEventListener::Get(go, obj); }
Value ListenerParameter(const UGUIEventListener& l) { return l.parameter; }
void SetListenerParameter(UGUIEventListener& l, const Value& v) { l.parameter = v; }
// Assigning replaces the callback that was there, so a listener has one function per event; script
// code that needs several must call them from that one function.
void SetOnClick(UGUIEventListener& l, const std::function<void(SceneObject*)>& f) { l.onClick = f; }
void SetOnSubmit(UGUIEventListener& l, const std::function<void(SceneObject*)>& f) { l.onSubmit = f; }
// The second argument of the callback carries the state as a bool; SetOnToggle uses the same
// signature, while the slider and scrollbar setters pass a float.
void SetOnHover(UGUIEventListener& l, const std::function<void(SceneObject*, bool)>& f) { l.onHover = f; }
void SetOnToggle(UGUIEventListener& l, const std::function<void(SceneObject*, bool)>& f) { l.onToggleChanged = f; }
void SetOnSlider(UGUIEventListener& l, const std::function<void(SceneObject*, float)>& f) { l.onSliderChanged = f; }
void SetOnScrollbar(UGUIEventListener& l, const std::function<void(SceneObject*, float)>& f) {
  l.onScrollbarChanged = f;
}
void SetOnDropDown(UGUIEventListener& l, const std::function<void(SceneObject*, int)>& f) {
  // The registered script action takes int while the delegate passes std::int32_t, so a lambda
  // stands between them. It holds its own copy of f, since the listener keeps the delegate after
  // this setter has returned.
  l.onDrapDownChanged = UGUIEventListener::IntDelegate([f](SceneObject* o, std::int32_t i) { f(o, i); });
}
void SetOnInput(UGUIEventListener& l, const std::function<void(SceneObject*, std::string)>& f) {
  // Bridges a similar difference: the delegate passes the text by const reference and the script
  // action takes a std::string by value, so each call gives the callback its own copy.
  l.onInputFieldChanged = UGUIEventListener::StringDelegate([f](SceneObject* o, const std::string& s) { f(o, s); });
}
// The getter half of the listener's callback properties. The field is a template argument, so one
// function serves them all, and the result only says whether a callback is set. Script therefore
// cannot read a callback, replace it for a while and then put it back; it has to keep the function
// itself.
template <auto Field>
bool Installed(const UGUIEventListener& l) { return static_cast<bool>(l.*Field); }

// EventSystem: the synthetic input, dispatched in the next frame's input step.
EventSystem* Current() { return EventSystem::Current(); }
// The form without a button leaves that choice to EventSystem::Press. It is a separate wrapper
// because a pointer to a C++ function carries no default arguments, so script needs one registered
// function for each argument count.
void Press(EventSystem& e, float x, float y) { e.Press(x, y); }
void PressWith(EventSystem& e, float x, float y, PointerButton b) { e.Press(x, y, b); }
void Move(EventSystem& e, float x, float y) { e.Move(x, y); }
// Release has its own coordinates, so a drag can end at a different point from the one given to
// Press.
void Release(EventSystem& e, float x, float y) { e.Release(x, y); }
void ReleaseWith(EventSystem& e, float x, float y, PointerButton b) { e.Release(x, y, b); }
// Input is handled in the next frame, so a script that calls Click and reads the control at once
// still sees the old state; it has to wait for that frame before checking the result.
void Click(EventSystem& e, float x, float y) { e.Click(x, y); }
void ClickWith(EventSystem& e, float x, float y, PointerButton b) { e.Click(x, y, b); }
// Takes amounts for the two axes and no position, unlike Press, Move, Release and Click, whose
// numbers are coordinates.
void Scroll(EventSystem& e, float dx, float dy) { e.Scroll(dx, dy); }
void Key(EventSystem& e, const std::string& name) { e.Key(name); }
// Script calls this as Text. It is meant for typed characters, while Key takes the name of a key;
// the string is passed on unchanged.
void TextInput(EventSystem& e, const std::string& utf8) { e.Text(utf8); }
SceneObject* Selected(const EventSystem& e) { return e.currentSelectedObject(); }
// Passes the object straight to the event system; together with Selected it makes
// currentSelectedObject a property that can be read and assigned.
void SetSelected(EventSystem& e, SceneObject* o) { e.SetSelectedObject(o); }
bool OverObject(const EventSystem& e) { return e.IsPointerOverObject(); }

// A UI object: a scene object whose transform is a rect transform.
SceneObject* NewUi(const std::string& name) { return SceneObject::CreateWith<RectTransform>(name); }
// Same as NewUi but with the parent given at creation, so the object is placed under it from the
// start. The parent is a Transform, not a SceneObject.
SceneObject* NewUiUnder(const std::string& name, Transform* parent) {
  return SceneObject::CreateWith<RectTransform>(name, parent);
}
}  // namespace

void BindUiControls() {
  // Registers the ten event reference types declared above. A further event needs an alias, a
  // SHELL_SCRIPT_VALUE_TYPE line, a BindScriptEvent line here and a property that returns it
  // through EventOf.
  BindScriptEvent<ToggleChange>();
  BindScriptEvent<ScrollbarChange>();
  BindScriptEvent<ScrollRectChange>();
  BindScriptEvent<InputChange>();
  BindScriptEvent<InputEndEdit>();
  BindScriptEvent<InputSubmit>();
  BindScriptEvent<ParamsClick>();
  BindScriptEvent<ParamsLongPress>();
  BindScriptEvent<BeginDrag>();
  BindScriptEvent<EndDrag>();
  // Names for Scrollbar's direction property. Slider uses the separate SliderDirection enum,
  // although its value names are the same.
  ScriptEnum<ScrollbarDirection>("ScrollbarDirection")
      .Value("LeftToRight", ScrollbarDirection::LeftToRight)
      .Value("RightToLeft", ScrollbarDirection::RightToLeft)
      .Value("BottomToTop", ScrollbarDirection::BottomToTop)
      .Value("TopToBottom", ScrollbarDirection::TopToBottom);
  // Names for ScrollRect's movementType property.
  ScriptEnum<ScrollMovementType>("ScrollMovementType")
      .Value("Unrestricted", ScrollMovementType::Unrestricted)
      .Value("Elastic", ScrollMovementType::Elastic)
      .Value("Clamped", ScrollMovementType::Clamped);
  // Names for the optional third argument of the event system's Press, Release and Click.
  ScriptEnum<PointerButton>("PointerButton")
      .Value("Left", PointerButton::Left)
      .Value("Right", PointerButton::Right)
      .Value("Middle", PointerButton::Middle);

  // Adds two static functions to SceneObject under the single name NewUI. With a name alone the
  // call reaches NewUi; with a name and a parent transform it reaches NewUiUnder.
  ScriptBinding<SceneObject>().Static<&NewUi>("NewUI").Static<&NewUiUnder>("NewUI");
  ScriptBinding<Canvas>().Summary("the root of a UI tree: its children are drawn and hit by the pointer");
  // Assigning isOn goes through SetIsOn, while SetIsOnWithoutNotify is for code that brings the
  // control in line with its data and does not want its own onValueChanged listeners to answer.
  ScriptBinding<Toggle>()
      .Summary("an on/off control")
      .Property<&Toggle::isOn, &SetIsOn>("isOn")
      .Method<&Toggle::SetIsOnWithoutNotify>("SetIsOnWithoutNotify")
      .Method<&SetGraphic>("SetGraphic")
      .Method<&SetGroup>("SetGroup")
      .Property<&EventOf<ToggleChange, Toggle>>("onValueChanged");
  // ActiveToggles is a method instead of a property, and each call builds a new list, so script
  // should keep the result if it needs it several times.
  ScriptBinding<ToggleGroup>()
      .Summary("keeps at most one of its toggles on")
      .Property<&ToggleGroup::allowSwitchOff, &ToggleGroup::SetAllowSwitchOff>("allowSwitchOff")
      .Method<&ActiveToggles>("ActiveToggles")
      .Method<&ToggleGroup::AnyTogglesOn>("AnyTogglesOn")
      .Method<&AllOff>("SetAllTogglesOff");
  // As with Toggle, there are two ways to change the value, and the one without notification
  // avoids a loop when a listener itself sets the scrollbar.
  ScriptBinding<Scrollbar>()
      .Summary("a scroll position control")
      .Property<&Scrollbar::value, &Scrollbar::SetValue>("value")
      .Method<&Scrollbar::SetValueWithoutNotify>("SetValueWithoutNotify")
      .Property<&Scrollbar::size, &Scrollbar::SetSize>("size")
      .Property<&Scrollbar::numberOfSteps, &Scrollbar::SetNumberOfSteps>("numberOfSteps")
      .Property<&Scrollbar::direction, &Scrollbar::SetDirection>("direction")
      .Property<&EventOf<ScrollbarChange, Scrollbar>>("onValueChanged");
  // The content, viewport and scrollbars are set by methods and have no getters here, whereas the
  // scrolling settings are properties. dragging is read-only because it reports the state of the
  // pointer. The position can be set for both axes at once through normalizedPosition or for one
  // axis through the horizontal and vertical forms.
  ScriptBinding<ScrollRect>()
      .Summary("a scrolling view over a larger content")
      .Method<&SetContent>("SetContent")
      .Method<&SetViewport>("SetViewport")
      .Method<&SetHorizontalScrollbar>("SetHorizontalScrollbar")
      .Method<&SetVerticalScrollbar>("SetVerticalScrollbar")
      .Property<&ScrollRect::horizontal, &ScrollRect::SetHorizontal>("horizontal")
      .Property<&ScrollRect::vertical, &ScrollRect::SetVertical>("vertical")
      .Property<&ScrollRect::movementType, &ScrollRect::SetMovementType>("movementType")
      .Property<&ScrollRect::elasticity, &ScrollRect::SetElasticity>("elasticity")
      .Property<&ScrollRect::inertia, &ScrollRect::SetInertia>("inertia")
      .Property<&ScrollRect::decelerationRate, &ScrollRect::SetDecelerationRate>("decelerationRate")
      .Property<&ScrollRect::scrollSensitivity, &ScrollRect::SetScrollSensitivity>("scrollSensitivity")
      .Property<&ScrollRect::velocity, &ScrollRect::SetVelocity>("velocity")
      .Method<&ScrollRect::StopMovement>("StopMovement")
      .Property<&ScrollRect::dragging>("dragging")
      .Property<&ScrollRect::normalizedPosition, &ScrollRect::SetNormalizedPosition>("normalizedPosition")
      .Property<&ScrollRect::horizontalNormalizedPosition, &ScrollRect::SetHorizontalNormalizedPosition>(
          "horizontalNormalizedPosition")
      .Property<&ScrollRect::verticalNormalizedPosition, &ScrollRect::SetVerticalNormalizedPosition>(
          "verticalNormalizedPosition")
      .Property<&EventOf<ScrollRectChange, ScrollRect>>("onValueChanged");
  // Registers only the two drag events; the scrolling settings and onValueChanged are registered
  // on ScrollRect above.
  ScriptBinding<ScrollRectEnhanced>()
      .Summary("a scroll rectangle that also reports the start and end of a drag")
      .Property<&EventOf<BeginDrag, ScrollRectEnhanced>>("onBeginDragEvent")
      .Property<&EventOf<EndDrag, ScrollRectEnhanced>>("onEndDragEvent");
  ScriptBinding<RectMask>().Summary("clips its children's drawing and pointer hits to its rectangle");
  // The three events are separate read-only properties, so a script can listen to edits, the end
  // of editing and submission independently.
  ScriptBinding<InputField>()
      .Summary("a one-line text entry")
      .Property<&EventOf<InputChange, InputField>>("onValueChanged")
      .Property<&EventOf<InputEndEdit, InputField>>("onEndEdit")
      .Property<&EventOf<InputSubmit, InputField>>("onSubmit");
  // param can be assigned at any time and is separate from the click event, so one listener can
  // serve many buttons and tell them apart by the param it receives.
  ScriptBinding<ButtonWithParams>()
      .Summary("a button whose click passes its object and param to onClick")
      .Property<&ButtonParam, &SetButtonParam>("param")
      .Method<&ButtonWithParams::Press>("Press")
      .Property<&EventOf<ParamsClick, ButtonWithParams>>("onClick");
  // Adds the param, Press and the long press event; isOn and the ordinary change event are
  // registered on Toggle.
  ScriptBinding<ToggleWithParams>()
      .Summary("a toggle that passes its state, object and param, with a long press")
      .Property<&ToggleParam, &SetToggleParam>("param")
      .Method<&ToggleWithParams::Press>("Press")
      .Property<&EventOf<ParamsLongPress, ToggleWithParams>>("OnLongPress");
  // The callback properties are uneven on purpose: assigning takes a function, but reading gives
  // true or false through Installed. parameter is the exception, as it gives back the stored
  // value.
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
  // Press, Release and Click are each registered twice, and the argument count picks the wrapper:
  // Press(10, 20) reaches Press, while Press(10, 20, PointerButton.Right) reaches PressWith. A
  // drag is made of Press, then Move, then Release, with pixelDragThreshold adjustable from
  // script. current is a static property, so script starts from EventSystem.current and calls the
  // rest on that object.
  ScriptBinding<EventSystem>()
      .Summary("dispatches pointer and key input to the UI; takes synthetic input (handled in the next frame)")
      .StaticProperty<&Current>("current")
      .Method<&Press>("Press")
      .Method<&PressWith>("Press")
      .Method<&Move>("Move")
      .Method<&Release>("Release")
      .Method<&ReleaseWith>("Release")
      .Method<&Click>("Click")
      .Method<&ClickWith>("Click")
      .Method<&Scroll>("Scroll")
      .Method<&Key>("Key")
      .Method<&TextInput>("Text")
      .Property<&Selected, &SetSelected>("currentSelectedObject")
      .Property<&OverObject>("isPointerOverObject")
      .Property<&EventSystem::pixelDragThreshold, &EventSystem::SetPixelDragThreshold>("pixelDragThreshold");
}
