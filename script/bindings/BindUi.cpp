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

SHELL_SCRIPT_ENUM(ImageType, "ImageType");
SHELL_SCRIPT_ENUM(FillMethod, "FillMethod");
SHELL_SCRIPT_ENUM(TextAnchor, "TextAnchor");

using ButtonClick = ScriptEventRef<Button, &Button::onClick>;
using SliderChange = ScriptEventRef<Slider, &Slider::onValueChanged>;
SHELL_SCRIPT_VALUE_TYPE(ButtonClick, "ButtonClickedEvent");
SHELL_SCRIPT_VALUE_TYPE(SliderChange, "SliderEvent");

namespace {
ButtonClick OnClick(Button& b) { return ButtonClick{Handle<Button>(&b)}; }
SliderChange OnValueChanged(Slider& s) { return SliderChange{Handle<Slider>(&s)}; }
std::string TextOf(const Text& t) { return t.text(); }
Sprite* SpriteOf(const Image& i) { return i.sprite().get(); }
void SetSpriteOf(Image& i, Sprite* s) { i.SetSprite(Handle<Sprite>(s)); }
Color ColorOf(const Graphic& g) { return g.color(); }
void SetColorOf(Graphic& g, Color c) { g.SetColor(c); }
bool RaycastTargetOf(const Graphic& g) { return g.raycastTarget(); }
void SetRaycastTargetOf(Graphic& g, bool v) { g.SetRaycastTarget(v); }
void SetNativeSizeOf(Graphic& g) { g.SetNativeSize(); }
Rect RectOf(const RectTransform& t) { return t.rect(); }
// The event trigger's own behaviour, called non-virtually: this is what a script override reaches
// when it calls its base implementation.
#define SHELL_TRIGGER_BASE(Name, Data) \
  void Base##Name(EventTrigger& t, Data& e) { t.EventTrigger::Name(e); }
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
  t.SetSizeWithCurrentAnchors(static_cast<RectAxis>(axis), size);
}
}  // namespace

void BindUi() {
  BindScriptEvent<ButtonClick>();
  BindScriptEvent<SliderChange>();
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
  ScriptEnum<SlideDirection>("SliderDirection")
      .Value("LeftToRight", SlideDirection::LeftToRight)
      .Value("RightToLeft", SlideDirection::RightToLeft)
      .Value("BottomToTop", SlideDirection::BottomToTop)
      .Value("TopToBottom", SlideDirection::TopToBottom);

  ScriptBinding<RectTransform>()
      .Summary("the rectangle layout of a UI object")
      .Property<&RectTransform::anchorMin, &RectTransform::SetAnchorMin>("anchorMin")
      .Property<&RectTransform::anchorMax, &RectTransform::SetAnchorMax>("anchorMax")
      .Property<&RectTransform::pivot, &RectTransform::SetPivot>("pivot")
      .Property<&RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition>("anchoredPosition")
      .Property<&RectTransform::sizeDelta, &RectTransform::SetSizeDelta>("sizeDelta")
      .Property<&RectOf>("rect")
      .Method<&SetSizeWithCurrentAnchors>("SetSizeWithCurrentAnchors");
  ScriptBinding<Graphic>()
      .Summary("a UI element that draws")
      .Property<&ColorOf, &SetColorOf>("color")
      .Property<&RaycastTargetOf, &SetRaycastTargetOf>("raycastTarget")
      .Method<&SetNativeSizeOf>("SetNativeSize");
  ScriptBinding<Text>()
      .Summary("a text label")
      .Property<&TextOf, &Text::SetText>("text")
      .Property<&Text::fontSize, &Text::SetFontSize>("fontSize")
      .Property<&Text::alignment, &Text::SetAlignment>("alignment")
      .Property<&Text::lineSpacing, &Text::SetLineSpacing>("lineSpacing");
  ScriptBinding<Sprite>().Summary("a picture region of a texture");
  ScriptBinding<Image>()
      .Summary("a picture")
      .Property<&SpriteOf, &SetSpriteOf>("sprite")
      .Property<&Image::type, &Image::SetType>("type")
      .Property<&Image::preserveAspect, &Image::SetPreserveAspect>("preserveAspect")
      .Property<&Image::fillAmount, &Image::SetFillAmount>("fillAmount");
  ScriptBinding<Selectable>()
      .Summary("a control that can be selected and pressed")
      .Property<&Selectable::interactable, &Selectable::SetInteractable>("interactable")
      .Property<&Selectable::targetGraphic, &Selectable::SetTargetGraphic>("targetGraphic");
  ScriptBinding<Button>().Summary("a push button").Property<&OnClick>("onClick").Method<&Button::Press>("Press");
  ScriptBinding<Slider>()
      .Summary("a value slider")
      .Property<&Slider::value, &Slider::SetValue>("value")
      .Property<&Slider::minValue, &Slider::SetMinValue>("minValue")
      .Property<&Slider::maxValue, &Slider::SetMaxValue>("maxValue")
      .Property<&Slider::wholeNumbers, &Slider::SetWholeNumbers>("wholeNumbers")
      .Property<&Slider::normalizedValue, &Slider::SetNormalizedValue>("normalizedValue")
      .Property<&Slider::direction, &Slider::SetDirection>("direction")
      .Method<&Slider::SetValueWithoutNotify>("SetValueWithoutNotify")
      .Property<&OnValueChanged>("onValueChanged");
  ScriptBinding<EventTrigger>()
      .Summary("runs configured entries for every UI event; script subclasses override the handlers")
      .Method<&BaseHandlePointerEnter>("HandlePointerEnter")
      .Method<&BaseHandlePointerExit>("HandlePointerExit")
      .Method<&BaseHandleDrag>("HandleDrag")
      .Method<&BaseHandleDrop>("HandleDrop")
      .Method<&BaseHandlePointerDown>("HandlePointerDown")
      .Method<&BaseHandlePointerUp>("HandlePointerUp")
      .Method<&BaseHandlePointerClick>("HandlePointerClick")
      .Method<&BaseHandleSelect>("HandleSelect")
      .Method<&BaseHandleDeselect>("HandleDeselect")
      .Method<&BaseHandleScroll>("HandleScroll")
      .Method<&BaseHandleMove>("HandleMove")
      .Method<&BaseHandleUpdateSelected>("HandleUpdateSelected")
      .Method<&BaseHandleInitializePotentialDrag>("HandleInitializePotentialDrag")
      .Method<&BaseHandleBeginDrag>("HandleBeginDrag")
      .Method<&BaseHandleEndDrag>("HandleEndDrag")
      .Method<&BaseHandleSubmit>("HandleSubmit")
      .Method<&BaseHandleCancel>("HandleCancel");
}
