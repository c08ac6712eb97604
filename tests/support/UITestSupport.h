/*
 * Gives UI tests components that write each event they receive into one shared journal, and a
 * scene to place them in. A test builds a UIScene, adds targets under its root, advances frames
 * and then compares the journal with the entries it expects. Both kinds of probe write to
 * UIProbe's journal, so the order of events across different objects can be checked. Building a
 * scene clears that journal.
 */
#pragma once
// Scenes and probe components shared by the UI suites.
#include <string>
#include <vector>

#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/ProbeJournal.h"
#include "tests/support/UiBox.h"

// Writes "<label>:<event>" into a shared journal for every UI event it handles.
class UIProbe : public Component,
                public IPointerEnterHandler,
                public IPointerExitHandler,
                public IPointerDownHandler,
                public IPointerUpHandler,
                public IPointerClickHandler,
                public IInitializePotentialDragHandler,
                public IBeginDragHandler,
                public IDragHandler,
                public IEndDragHandler,
                public IDropHandler,
                public IScrollHandler,
                public ISelectHandler,
                public IDeselectHandler,
                public IUpdateSelectedHandler,
                public ISubmitHandler,
                public ICancelHandler,
                public IMoveHandler,
                public ProbeJournal<UIProbe> {
  SHELL_OBJECT_TYPE(UIProbe)

 public:
  // The listener target Take(float) below would hide the journal's.
  using ProbeJournal<UIProbe>::Take;
  std::string label = "p";
  // Raised by Count only; events and Take leave it alone.
  int calls = 0;
  float lastValue = 0;
  // A copy of the data from the latest pointer event, so it can be examined after the event is
  // over. Select, submit, move and similar events do not change it.
  PointerEventData lastPointer;

  // Targets for designer listeners.
  void Count() {
    ++calls;
    Journal().push_back(label + ":Count");
  }
  void Take(float value) {
    // Keeps the full value, while the journal entry drops the fraction: 2.7 is stored as 2.7 and
    // logged as "p:Take 2".
    lastValue = value;
    Journal().push_back(label + ":Take " + std::to_string(static_cast<int>(value)));
  }

  void HandlePointerEnter(PointerEventData& e) override { Log("enter", e); }
  void HandlePointerExit(PointerEventData& e) override { Log("exit", e); }
  void HandlePointerDown(PointerEventData& e) override { Log("down", e); }
  void HandlePointerUp(PointerEventData& e) override { Log("up", e); }
  void HandlePointerClick(PointerEventData& e) override { Log("click", e); }
  void HandleInitializePotentialDrag(PointerEventData& e) override { Log("initdrag", e); }
  void HandleBeginDrag(PointerEventData& e) override { Log("begindrag", e); }
  void HandleDrag(PointerEventData& e) override { Log("drag", e); }
  void HandleEndDrag(PointerEventData& e) override { Log("enddrag", e); }
  void HandleDrop(PointerEventData& e) override { Log("drop", e); }
  void HandleScroll(PointerEventData& e) override { Log("scroll", e); }
  // This event and those below carry no pointer data, so they write to the journal directly
  // instead of through Log.
  void HandleSelect(BaseEventData&) override { Journal().push_back(label + ":select"); }
  void HandleDeselect(BaseEventData&) override { Journal().push_back(label + ":deselect"); }
  void HandleUpdateSelected(BaseEventData&) override { Journal().push_back(label + ":updateselected"); }
  void HandleSubmit(BaseEventData&) override { Journal().push_back(label + ":submit"); }
  void HandleCancel(BaseEventData&) override { Journal().push_back(label + ":cancel"); }
  void HandleMove(AxisEventData& e) override {
    // Indexed by the numeric value of moveDir, so the order here must follow that enum: 0 reads
    // "left" and 4 reads "none".
    static const char* names[] = {"left", "up", "right", "down", "none"};
    Journal().push_back(label + ":move " + names[static_cast<int>(e.moveDir)]);
  }

 private:
  // Every pointer event passes through here, so lastPointer always belongs to the probe's latest
  // pointer entry, such as "p:click".
  void Log(const char* what, PointerEventData& e) {
    lastPointer = e;
    Journal().push_back(label + ":" + what);
  }
};

// The static makes the registration run once, on the first call. The label and the two listener
// targets are registered by name; the recorded values are plain members that tests read directly.
// It is inline because several test sources may include this header.
inline const TypeInfo& UIProbe::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<UIProbe, Component>("UIProbe")
                                    .Field("label", &UIProbe::label)
                                    .Method("Count", &UIProbe::Count)
                                    .Method("Take", &UIProbe::Take)
                                    .Done();
  return type;
}

// Takes only enter, exit, down, up and click, like a plain clickable widget.
class UIClickProbe : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler {
  SHELL_OBJECT_TYPE(UIClickProbe)

 public:
  // Differs from UIProbe's default, so entries from unlabelled probes of the two kinds can be told
  // apart.
  std::string label = "c";
  PointerEventData lastPointer;
  void HandlePointerEnter(PointerEventData& e) override { Log("enter", e); }
  void HandlePointerExit(PointerEventData& e) override { Log("exit", e); }
  void HandlePointerDown(PointerEventData& e) override { Log("down", e); }
  void HandlePointerUp(PointerEventData& e) override { Log("up", e); }
  void HandlePointerClick(PointerEventData& e) override { Log("click", e); }

 private:
  void Log(const char* what, PointerEventData& e) {
    lastPointer = e;
    // Uses UIProbe's journal rather than one of its own, so a single list holds the events of both
    // kinds in the order they happened.
    UIProbe::Journal().push_back(label + ":" + what);
  }
};

// Registers the bare type: no field or method can be looked up by name, unlike with UIProbe.
inline const TypeInfo& UIClickProbe::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<UIClickProbe, Component>("UIClickProbe").Done();
  return type;
}

// Selects what Target adds on top of the Image: nothing, a UIClickProbe or a UIProbe. With None
// the box can still be hit by the pointer but logs nothing.
enum class ProbeKind { None, Click, Full };

// A root canvas of 1280x720 with an event system beside it.
struct UIScene {
  // Declared first, so the engine exists before the constructor creates objects and is destroyed
  // after the other members.
  TestEngine t;
  SceneObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
  EventSystem* events = nullptr;

  UIScene() {
    canvasObject = SceneObject::CreateWith<RectTransform>("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
    events = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    // The journal is shared by all probes and outlives a scene, so entries left by an earlier test
    // are dropped here. Entries a test wants to keep must be read before it builds another scene.
    UIProbe::Journal().clear();
  }
  // The cast holds because the canvas object was created with a RectTransform as its transform.
  RectTransform& root() const { return static_cast<RectTransform&>(canvasObject->transform()); }

  static SceneObject* Box(const std::string& name, Transform& parent, float x, float y, float w, float h) {
    // The qualified name is needed: a plain Box would find this member and call itself.
    return test_support::Box(name, parent, x, y, w, h);
  }
  // A box with an Image (a pointer target) and a probe labelled with its name.
  static SceneObject* Target(const std::string& name, Transform& parent, float x, float y, float w, float h,
                             ProbeKind probe = ProbeKind::Full) {
    SceneObject* o = Box(name, parent, x, y, w, h);
    o->AddComponent<Image>();
    // The label is set after the component was added, so anything logged during the adding would
    // still carry the default "p".
    if (probe == ProbeKind::Full) o->AddComponent<UIProbe>()->label = name;
    if (probe == ProbeKind::Click) o->AddComponent<UIClickProbe>()->label = name;
    return o;
  }
  // Advances the engine by one step, by default 0.02 seconds, so 50 calls make one second of
  // engine time.
  void Frame(double seconds = 0.02) { t.Step(seconds); }
};
