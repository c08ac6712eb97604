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
// The parent is a Transform, not a scene object, so script passes the parent's transform.
SceneObject* NewUiUnder(const std::string& name, Transform* parent) {
  return SceneObject::CreateWith<RectTransform>(name, parent);
}
}  // namespace

void BindEventSystem() {
  ScriptEnum<PointerButton>("PointerButton")
      .Value("Left", PointerButton::Left)
      .Value("Right", PointerButton::Right)
      .Value("Middle", PointerButton::Middle);
  ScriptBinding<SceneObject>()
      .Static<&NewUi>("NewUI")
      .Doc("a new UI object called `name` (its transform a rect transform), at the root", {"name"})
      .Static<&NewUiUnder>("NewUI")
      .Doc("a new UI object called `name` (its transform a rect transform) under `parent`", {"name", "parent"});
  ScriptBinding<Canvas>()
      .Summary("the root of a UI tree: its children are drawn and hit by the pointer")
      .Property<&Canvas::referenceResolution, &Canvas::SetReferenceResolution>("referenceResolution")
      .Doc("the root rect's size in canvas pixels; both components must be finite and positive")
      .Property<&Canvas::sortingOrder, &Canvas::SetSortingOrder>("sortingOrder")
      .Doc("a higher order draws, and catches the pointer, on top of other canvases")
      .Property<&Canvas::scaleFactor>("scaleFactor")
      .Doc("screen pixels per canvas pixel: 1 unless a canvas scaler on the object sets it");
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
      .Doc("a constant pixel size, or scaled from the reference resolution")
      .Property<&CanvasScaler::scaleFactor, &CanvasScaler::SetScaleFactor>("scaleFactor")
      .Doc("screen pixels per canvas pixel in the constant pixel size mode; finite and positive")
      .Property<&CanvasScaler::referenceResolution, &CanvasScaler::SetReferenceResolution>("referenceResolution")
      .Doc("the resolution the screen is compared with; both components finite and positive")
      .Property<&CanvasScaler::screenMatchMode, &CanvasScaler::SetScreenMatchMode>("screenMatchMode")
      .Doc("how the width and height ratios give the scale")
      .Property<&CanvasScaler::matchWidthOrHeight, &CanvasScaler::SetMatchWidthOrHeight>("matchWidthOrHeight")
      .Doc("0 matches the width, 1 the height, mixed on a log scale; clamped to 0..1");
  ScriptBinding<Screen>("Screen")
      .Summary("the screen's size in pixels and its safe area (no notch or bar over it; y up)")
      .StaticProperty<&ScreenWidth>("width")
      .Doc("the screen's width in pixels")
      .StaticProperty<&ScreenHeight>("height")
      .Doc("the screen's height in pixels")
      .StaticProperty<&SafeArea>("safeArea")
      .Doc("the screen less its insets, in pixels");
  ScriptBinding<EventSystem>()
      .Summary("dispatches pointer and key input to the UI; takes synthetic input (handled in the next frame)")
      .StaticProperty<&Current>("current")
      .Doc("the event system that processes input; nil for none")
      .Method<&Press>("Press")
      .Doc("queues a left-button press at the screen point (x, y)", {"x", "y"})
      .Method<&PressWith>("Press")
      .Doc("queues a press of `button` at the screen point (x, y)", {"x", "y", "button"})
      .Method<&Move>("Move")
      .Doc("queues a pointer move to the screen point (x, y)", {"x", "y"})
      .Method<&Release>("Release")
      .Doc("queues a left-button release at the screen point (x, y)", {"x", "y"})
      .Method<&ReleaseWith>("Release")
      .Doc("queues a release of `button` at the screen point (x, y)", {"x", "y", "button"})
      .Method<&Click>("Click")
      .Doc("queues a left-button press and release at the screen point (x, y)", {"x", "y"})
      .Method<&ClickWith>("Click")
      .Doc("queues a press and release of `button` at the screen point (x, y)", {"x", "y", "button"})
      .Method<&Scroll>("Scroll")
      .Doc("queues a scroll by (dx, dy) under the pointer", {"dx", "dy"})
      .Method<&Key>("Key")
      .Doc("queues a key for the selected object: submit, cancel, up, down, left, right or an editing key", {"name"})
      .Method<&TextInput>("Text")
      .Doc("queues typed text for the selected object; an error for invalid UTF-8", {"utf8"})
      .Property<&Selected, &SetSelected>("currentSelectedObject")
      .Doc("the selected object; setting it sends deselect to the old one and select to the new")
      .Property<&OverObject>("isPointerOverObject")
      .Doc("whether the pointer is over any raycast target")
      .Property<&EventSystem::pixelDragThreshold, &EventSystem::SetPixelDragThreshold>("pixelDragThreshold")
      .Doc("pixels the pointer moves from a press before dragging starts; not below 0");
}
