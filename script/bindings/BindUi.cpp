// The UI toolkit's core widgets.
#include "platform/script/Bind.h"
#include "platform/script/ScriptEvents.h"
#include "platform/script/ValueTypes.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "script/adapters/EventDataArgs.h"
#include "script/adapters/UiValueArgs.h"
#include "script/bindings/Bindings.h"

// Declares the enum types to the binding layer at file scope, ahead of the property templates in
// BindUi that convert their values. This is separate from listing the names a script can use,
// which the ScriptEnum calls in BindUi do.
SHELL_SCRIPT_ENUM(ImageType, "ImageType");
SHELL_SCRIPT_ENUM(FillMethod, "FillMethod");
SHELL_SCRIPT_ENUM(TextAnchor, "TextAnchor");

using ButtonClick = ScriptEventRef<Button, &Button::onClick>;
using SliderChange = ScriptEventRef<Slider, &Slider::onValueChanged>;
// Each alias fixes a widget class and one of its event members in the type itself, so the two
// events are distinct script types although both come from ScriptEventRef. Another event on either
// widget would need its own alias, macro line and BindScriptEvent call.
SHELL_SCRIPT_VALUE_TYPE(ButtonClick, "ButtonClickedEvent");
SHELL_SCRIPT_VALUE_TYPE(SliderChange, "SliderEvent");

namespace {
// Returns a reference to the event, not the event: the value holds a handle to the button, and the
// member is fixed by the type. Two reads of onClick give two values that name the same event, so a
// listener added through one belongs to the button and not to that value.
ButtonClick OnClick(Button& b) { return ButtonClick{Handle<Button>(&b)}; }
SliderChange OnValueChanged(Slider& s) { return SliderChange{Handle<Slider>(&s)}; }
// Returns a std::string of its own, so what the script receives does not depend on the label's
// storage after a later SetText.
std::string TextOf(const Text& t) { return t.text(); }
// The image deals in Handle<Sprite> and the binding in raw pointers, so this pair unwraps the
// handle on a read and wraps the pointer again on a write. A null pointer stands for the nil that
// the sprite property documents.
Sprite* SpriteOf(const Image& i) { return i.sprite().get(); }
void SetSpriteOf(Image& i, Sprite* s) { i.SetSprite(Handle<Sprite>(s)); }
// The colour is returned by value. Changing a component of the result leaves the graphic as it was
// until the whole colour is assigned back through SetColorOf.
Color ColorOf(const Graphic& g) { return g.color(); }
void SetColorOf(Graphic& g, Color c) { g.SetColor(c); }
bool RaycastTargetOf(const Graphic& g) { return g.raycastTarget(); }
void SetRaycastTargetOf(Graphic& g, bool v) { g.SetRaycastTarget(v); }
// Unlike the trigger wrappers below, this call is unqualified, so an element that overrides a
// virtual SetNativeSize runs its own version.
void SetNativeSizeOf(Graphic& g) { g.SetNativeSize(); }
Rect RectOf(const RectTransform& t) { return t.rect(); }
// The event trigger's own behaviour, called non-virtually: this is what a script override reaches
// when it calls its base implementation.
#define SHELL_TRIGGER_BASE(Name, Data) \
  void Base##Name(EventTrigger& t, Data& e) { t.EventTrigger::Name(e); }
// Each use defines one free function: this one becomes BaseHandlePointerEnter, which calls
// t.EventTrigger::HandlePointerEnter(e). The class name in front of the call switches virtual
// dispatch off. Without it, a script override that calls its base would be dispatched back to
// itself and recurse without end. The second macro argument has to match the handler's parameter:
// pointer data for pointer, drag, drop and scroll events, axis data for moves, and plain event
// data for selection, submit and cancel.
SHELL_TRIGGER_BASE(HandlePointerEnter, PointerEventData)
SHELL_TRIGGER_BASE(HandlePointerExit, PointerEventData)
SHELL_TRIGGER_BASE(HandleDrag, PointerEventData)
SHELL_TRIGGER_BASE(HandleDrop, PointerEventData)
SHELL_TRIGGER_BASE(HandlePointerDown, PointerEventData)
SHELL_TRIGGER_BASE(HandlePointerUp, PointerEventData)
SHELL_TRIGGER_BASE(HandlePointerClick, PointerEventData)
SHELL_TRIGGER_BASE(HandleSelect, BaseEventData)
SHELL_TRIGGER_BASE(HandleDeselect, BaseEventData)
SHELL_TRIGGER_BASE(HandleScroll, PointerEventData)
SHELL_TRIGGER_BASE(HandleMove, AxisEventData)
SHELL_TRIGGER_BASE(HandleUpdateSelected, BaseEventData)
SHELL_TRIGGER_BASE(HandleInitializePotentialDrag, PointerEventData)
SHELL_TRIGGER_BASE(HandleBeginDrag, PointerEventData)
SHELL_TRIGGER_BASE(HandleEndDrag, PointerEventData)
SHELL_TRIGGER_BASE(HandleSubmit, BaseEventData)
SHELL_TRIGGER_BASE(HandleCancel, BaseEventData)
#undef SHELL_TRIGGER_BASE
void SetSizeWithCurrentAnchors(RectTransform& t, int axis, float size) {
  // Scripts pass the axis as a plain integer, which must be 0 or 1. With anchors 100 apart on that
  // axis, a size of 150 leaves sizeDelta at 50 there.
  t.SetSizeWithCurrentAnchors(static_cast<RectAxis>(axis), size);
}
}  // namespace

// Builds one chain per widget. Within a chain a Doc follows the member it describes, so the two
// have to be moved or removed together.
void BindUi() {
  // The reference types need bindings of their own, since reading onClick or onValueChanged hands
  // a script one of these values.
  BindScriptEvent<ButtonClick>();
  BindScriptEvent<SliderChange>();
  // The strings are what scripts write, while the values come from the enumerators themselves.
  // Renumbering the C++ enum therefore carries through to scripts, but changing a string breaks
  // the scripts that use it.
  ScriptEnum<ImageType>("ImageType")
      .Value("Simple", ImageType::Simple)
      .Value("Sliced", ImageType::Sliced)
      .Value("Tiled", ImageType::Tiled)
      .Value("Filled", ImageType::Filled);
  ScriptEnum<TextAnchor>("TextAnchor")
      .Value("UpperLeft", TextAnchor::UpperLeft)
      .Value("UpperCenter", TextAnchor::UpperCenter)
      .Value("UpperRight", TextAnchor::UpperRight)
      .Value("MiddleLeft", TextAnchor::MiddleLeft)
      .Value("MiddleCenter", TextAnchor::MiddleCenter)
      .Value("MiddleRight", TextAnchor::MiddleRight)
      .Value("LowerLeft", TextAnchor::LowerLeft)
      .Value("LowerCenter", TextAnchor::LowerCenter)
      .Value("LowerRight", TextAnchor::LowerRight);
  // The script name differs from the C++ one here: host code says SlideDirection, scripts say
  // SliderDirection.
  ScriptEnum<SlideDirection>("SliderDirection")
      .Value("LeftToRight", SlideDirection::LeftToRight)
      .Value("RightToLeft", SlideDirection::RightToLeft)
      .Value("BottomToTop", SlideDirection::BottomToTop)
      .Value("TopToBottom", SlideDirection::TopToBottom);

  // The layout properties work together. With a parent 200 wide, anchorMin.x 0.25 and anchorMax.x
  // 0.75, the anchors are 100 apart, and a sizeDelta.x of 20 makes the rect 120 wide. The rect
  // property has no setter because it follows from these values; a script changes it through
  // sizeDelta, the anchors or SetSizeWithCurrentAnchors.
  ScriptBinding<RectTransform>()
      .Summary("the rectangle layout of a UI object")
      .Property<&RectTransform::anchorMin, &RectTransform::SetAnchorMin>("anchorMin")
      .Doc("the lower left anchor, as a fraction of the parent's rect")
      .Property<&RectTransform::anchorMax, &RectTransform::SetAnchorMax>("anchorMax")
      .Doc("the upper right anchor, as a fraction of the parent's rect")
      .Property<&RectTransform::pivot, &RectTransform::SetPivot>("pivot")
      .Doc("the point the rect is placed and turned about, as a fraction of its size")
      .Property<&RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition>("anchoredPosition")
      .Doc("the pivot's position relative to the anchors")
      .Property<&RectTransform::sizeDelta, &RectTransform::SetSizeDelta>("sizeDelta")
      .Doc("the size of the rect beyond the distance between the anchors")
      .Property<&RectOf>("rect")
      .Doc("the rect in local coordinates")
      .Method<&SetSizeWithCurrentAnchors>("SetSizeWithCurrentAnchors")
      .Doc("sets sizeDelta on `axis` (0 horizontal, 1 vertical) so the rect is `size` long with these anchors", {"axis", "size"});
  ScriptBinding<Graphic>()
      .Summary("a UI element that draws")
      .Property<&ColorOf, &SetColorOf>("color")
      .Doc("the tint the element draws with")
      .Property<&RaycastTargetOf, &SetRaycastTargetOf>("raycastTarget")
      .Doc("whether pointer events can hit the element")
      .Method<&SetNativeSizeOf>("SetNativeSize")
      .Doc("sizes the element to its content's natural size; a plain graphic does not change");
  ScriptBinding<Text>()
      .Summary("a text label")
      .Property<&TextOf, &Text::SetText>("text")
      .Doc("the text shown")
      .Property<&Text::fontSize, &Text::SetFontSize>("fontSize")
      .Doc("the font size")
      .Property<&Text::alignment, &Text::SetAlignment>("alignment")
      .Doc("where the text sits in its rect (a TextAnchor)")
      .Property<&Text::lineSpacing, &Text::SetLineSpacing>("lineSpacing")
      .Doc("the line height as a multiple of fontSize");
  // The chain ends after the summary: no members are added here, but the type is named, so a
  // script can take a sprite from one image and assign it to another.
  ScriptBinding<Sprite>().Summary("a picture region of a texture");
  // fillAmount matters for the Filled type: with type set to ImageType.Filled, 0.25 shows a
  // quarter of the picture.
  ScriptBinding<Image>()
      .Summary("a picture")
      .Property<&SpriteOf, &SetSpriteOf>("sprite")
      .Doc("the sprite shown, or nil")
      .Property<&Image::type, &Image::SetType>("type")
      .Doc("how the sprite fills the rect (an ImageType)")
      .Property<&Image::preserveAspect, &Image::SetPreserveAspect>("preserveAspect")
      .Doc("whether the sprite keeps its aspect ratio")
      .Property<&Image::fillAmount, &Image::SetFillAmount>("fillAmount")
      .Doc("the part of a filled image shown, 0 to 1");
  ScriptBinding<Selectable>()
      .Summary("a control that can be selected and pressed")
      .Property<&Selectable::interactable, &Selectable::SetInteractable>("interactable")
      .Doc("whether the control accepts input")
      .Property<&Selectable::targetGraphic, &Selectable::SetTargetGraphic>("targetGraphic")
      .Doc("the graphic that shows the control's state");
  // onClick has a getter and no setter, so a script works with the button's existing event and
  // cannot put another in its place. Press fires that same event and is subject to the
  // interactable state bound on Selectable above.
  ScriptBinding<Button>()
      .Summary("a push button")
      .Property<&OnClick>("onClick")
      .Doc("the event fired when the button is clicked")
      .Method<&Button::Press>("Press")
      .Doc("fires onClick as a click would, unless the button is inactive or not interactable");
  // With a range of 10 to 30, a normalizedValue of 0.25 is a value of 15, and setting value to 40
  // stores 30. If the slider already stood at 30, that assignment changes nothing and fires no
  // event. SetValueWithoutNotify is the way to move the slider from inside an onValueChanged
  // listener, where a plain assignment could call the listener again.
  ScriptBinding<Slider>()
      .Summary("a value slider")
      .Property<&Slider::value, &Slider::SetValue>("value")
      .Doc("the value; setting it clamps it to the range and fires onValueChanged when it changes")
      .Property<&Slider::minValue, &Slider::SetMinValue>("minValue")
      .Doc("the lowest value")
      .Property<&Slider::maxValue, &Slider::SetMaxValue>("maxValue")
      .Doc("the highest value")
      .Property<&Slider::wholeNumbers, &Slider::SetWholeNumbers>("wholeNumbers")
      .Doc("whether the value is kept to whole numbers")
      .Property<&Slider::normalizedValue, &Slider::SetNormalizedValue>("normalizedValue")
      .Doc("the value as a fraction of the range, 0 to 1")
      .Property<&Slider::direction, &Slider::SetDirection>("direction")
      .Doc("which way the value grows (a SliderDirection)")
      .Method<&Slider::SetValueWithoutNotify>("SetValueWithoutNotify")
      .Doc("sets the value without firing onValueChanged", {"value"})
      .Property<&OnValueChanged>("onValueChanged")
      .Doc("the event fired with the new value when value or normalizedValue changes it");
  // The methods are the Base wrappers made above, not the virtual handlers. A script override
  // takes the handler's name, and calling its base lands here and runs the configured entries; an
  // override that leaves this call out also leaves those entries unrun.
  ScriptBinding<EventTrigger>()
      .Summary("runs configured entries for every UI event; script subclasses override the handlers")
      .Method<&BaseHandlePointerEnter>("HandlePointerEnter")
      .Doc("the trigger's own handling of a pointer entering: runs the entries configured for it", {"eventData"})
      .Method<&BaseHandlePointerExit>("HandlePointerExit")
      .Doc("the trigger's own handling of a pointer leaving: runs the entries configured for it", {"eventData"})
      .Method<&BaseHandleDrag>("HandleDrag")
      .Doc("the trigger's own handling of a drag step: runs the entries configured for it", {"eventData"})
      .Method<&BaseHandleDrop>("HandleDrop")
      .Doc("the trigger's own handling of a drop on the object: runs the entries configured for it", {"eventData"})
      .Method<&BaseHandlePointerDown>("HandlePointerDown")
      .Doc("the trigger's own handling of a pointer press: runs the entries configured for it", {"eventData"})
      .Method<&BaseHandlePointerUp>("HandlePointerUp")
      .Doc("the trigger's own handling of a pointer release: runs the entries configured for it", {"eventData"})
      .Method<&BaseHandlePointerClick>("HandlePointerClick")
      .Doc("the trigger's own handling of a click: runs the entries configured for it", {"eventData"})
      .Method<&BaseHandleSelect>("HandleSelect")
      .Doc("the trigger's own handling of being selected: runs the entries configured for it", {"eventData"})
      .Method<&BaseHandleDeselect>("HandleDeselect")
      .Doc("the trigger's own handling of being deselected: runs the entries configured for it", {"eventData"})
      .Method<&BaseHandleScroll>("HandleScroll")
      .Doc("the trigger's own handling of a scroll: runs the entries configured for it", {"eventData"})
      .Method<&BaseHandleMove>("HandleMove")
      .Doc("the trigger's own handling of a move input: runs the entries configured for it", {"eventData"})
      .Method<&BaseHandleUpdateSelected>("HandleUpdateSelected")
      .Doc("the trigger's own handling of a frame while selected: runs the entries configured for it", {"eventData"})
      .Method<&BaseHandleInitializePotentialDrag>("HandleInitializePotentialDrag")
      .Doc("the trigger's own handling of a possible drag starting: runs the entries configured for it", {"eventData"})
      .Method<&BaseHandleBeginDrag>("HandleBeginDrag")
      .Doc("the trigger's own handling of a drag beginning: runs the entries configured for it", {"eventData"})
      .Method<&BaseHandleEndDrag>("HandleEndDrag")
      .Doc("the trigger's own handling of a drag ending: runs the entries configured for it", {"eventData"})
      .Method<&BaseHandleSubmit>("HandleSubmit")
      .Doc("the trigger's own handling of a submit: runs the entries configured for it", {"eventData"})
      .Method<&BaseHandleCancel>("HandleCancel")
      .Doc("the trigger's own handling of a cancel: runs the entries configured for it", {"eventData"});
}
