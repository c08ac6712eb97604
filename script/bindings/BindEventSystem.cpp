// The event system's synthetic input for script code (handled in the next frame's input step),
// the canvas that roots a UI tree, and UI objects made from script code.
#include <string>

#include "platform/core/SceneObject.h"
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"
#include "script/adapters/UiValueArgs.h"
#include "script/bindings/Bindings.h"

SHELL_SCRIPT_ENUM(PointerButton, "PointerButton");
SHELL_SCRIPT_ENUM(CanvasScaleMode, "CanvasScaleMode");
SHELL_SCRIPT_ENUM(ScreenMatchMode, "ScreenMatchMode");

namespace {
EventSystem* Current() { return EventSystem::Current(); }
void Press(EventSystem& e, float x, float y) { e.Press(x, y); }
void PressWith(EventSystem& e, float x, float y, PointerButton b) { e.Press(x, y, b); }
void Move(EventSystem& e, float x, float y) { e.Move(x, y); }
void Release(EventSystem& e, float x, float y) { e.Release(x, y); }
void ReleaseWith(EventSystem& e, float x, float y, PointerButton b) { e.Release(x, y, b); }
void Click(EventSystem& e, float x, float y) { e.Click(x, y); }
void ClickWith(EventSystem& e, float x, float y, PointerButton b) { e.Click(x, y, b); }
void Scroll(EventSystem& e, float dx, float dy) { e.Scroll(dx, dy); }
void Key(EventSystem& e, const std::string& name) { e.Key(name); }
void TextInput(EventSystem& e, const std::string& utf8) { e.Text(utf8); }
SceneObject* Selected(const EventSystem& e) { return e.currentSelectedObject(); }
void SetSelected(EventSystem& e, SceneObject* o) { e.SetSelectedObject(o); }
bool OverObject(const EventSystem& e) { return e.IsPointerOverObject(); }
int ScreenWidth() { return Screen::width(); }
int ScreenHeight() { return Screen::height(); }
Rect SafeArea() { return Screen::safeArea(); }

// A UI object: a scene object whose transform is a rect transform.
SceneObject* NewUi(const std::string& name) { return SceneObject::CreateWith<RectTransform>(name); }
SceneObject* NewUiUnder(const std::string& name, Transform* parent) {
  return SceneObject::CreateWith<RectTransform>(name, parent);
}
}  // namespace

void BindEventSystem() {
  ScriptEnum<PointerButton>("PointerButton")
      .Value("Left", PointerButton::Left)
      .Value("Right", PointerButton::Right)
      .Value("Middle", PointerButton::Middle);
  ScriptBinding<SceneObject>().Static<&NewUi>("NewUI").Static<&NewUiUnder>("NewUI");
  ScriptBinding<Canvas>()
      .Summary("the root of a UI tree: its children are drawn and hit by the pointer")
      .Property<&Canvas::referenceResolution, &Canvas::SetReferenceResolution>("referenceResolution")
      .Property<&Canvas::sortingOrder, &Canvas::SetSortingOrder>("sortingOrder")
      .Property<&Canvas::scaleFactor>("scaleFactor");
  ScriptEnum<CanvasScaleMode>("CanvasScaleMode")
      .Value("ConstantPixelSize", CanvasScaleMode::ConstantPixelSize)
      .Value("ScaleWithScreenSize", CanvasScaleMode::ScaleWithScreenSize);
  ScriptEnum<ScreenMatchMode>("ScreenMatchMode")
      .Value("MatchWidthOrHeight", ScreenMatchMode::MatchWidthOrHeight)
      .Value("Expand", ScreenMatchMode::Expand)
      .Value("Shrink", ScreenMatchMode::Shrink);
  ScriptBinding<CanvasScaler>()
      .Summary("sizes its root canvas for the screen: a constant pixel size, or scaled from a reference resolution")
      .Property<&CanvasScaler::uiScaleMode, &CanvasScaler::SetUiScaleMode>("uiScaleMode")
      .Property<&CanvasScaler::scaleFactor, &CanvasScaler::SetScaleFactor>("scaleFactor")
      .Property<&CanvasScaler::referenceResolution, &CanvasScaler::SetReferenceResolution>("referenceResolution")
      .Property<&CanvasScaler::screenMatchMode, &CanvasScaler::SetScreenMatchMode>("screenMatchMode")
      .Property<&CanvasScaler::matchWidthOrHeight, &CanvasScaler::SetMatchWidthOrHeight>("matchWidthOrHeight");
  ScriptBinding<Screen>("Screen")
      .Summary("the screen's size in pixels and its safe area (no notch or bar over it; y up)")
      .StaticProperty<&ScreenWidth>("width")
      .StaticProperty<&ScreenHeight>("height")
      .StaticProperty<&SafeArea>("safeArea");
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
