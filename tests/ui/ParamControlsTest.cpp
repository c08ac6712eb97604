/*
 * Sends simulated pointer, key and selection input to an event listener, to buttons, dropdowns and
 * toggles that carry a parameter, and to scroll helpers, then checks which callbacks, sounds and
 * values come out. The scene structs extend UIScene with a control under the root and log its
 * callbacks in member containers, which the tests read back. Input goes in through the scene's
 * event system and Frame lets engine time pass, so a test sends input, runs frames and then
 * checks. Delays and fades are checked by counting frames of known length, so a change to the
 * frame length changes the expected results.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

#include "platform/core/Time.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "tests/support/ControlTestSupport.h"
#include "ui/ButtonWithParams.h"
#include "ui/DropdownWithParams.h"
#include "ui/ScrollRectEnhanced.h"
#include "ui/ToggleWithParams.h"
#include "ui/UGUIEventListener.h"
#include "ui/UIScrollDrag.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// ---- UGUIEventListener

struct ListenerScene : UIScene {
  LogCapture quiet{LogType::Error};  // a dropdown without a template reports each click
  SoundEntrance* entrance = AddSoundEntrance();
  // Covers x 100 to 300 and y 100 to 150, so the points (150, 120) and (250, 120) used below both
  // hit it, while (900, 600) lies outside.
  SceneObject* go = UIScene::Target("go", root(), 100, 100, 200, 50, ProbeKind::None);
  std::vector<std::string> journal;
  // Get finds or adds the listener, and the three callbacks are then set on it. They capture this
  // scene, so the scene must outlive any event that can still reach the listener.
  UGUIEventListener* Listen() {
    UGUIEventListener* l = UGUIEventListener::Get(go);
    l->onClick = [this](SceneObject* o) { journal.push_back("click " + o->name()); };
    l->onHover = [this](SceneObject*, bool in) { journal.push_back(in ? "hover in" : "hover out"); };
    l->onSubmit = [this](SceneObject*) { journal.push_back("submit"); };
    return l;
  }
};

TEST(UGUIEventListenerGet, AddsOnceAndReplacesOnlyTheParameter) {
  ListenerScene s;
  UGUIEventListener* first = s.Listen();
  // The second call passes a parameter, and the checks split its effect in two: the parameter is
  // new, while the component and its callbacks are the ones from the first call.
  UGUIEventListener* again = UGUIEventListener::Get(s.go, Value("p"));
  EXPECT_EQ(first, again);
  EXPECT_EQ(s.go->GetComponents<UGUIEventListener>().size(), 1u);
  EXPECT_EQ(again->parameter, Value("p"));
  EXPECT_TRUE(static_cast<bool>(again->onClick)) << "callbacks are kept";
  EXPECT_THROW(UGUIEventListener::Get(nullptr), NullReferenceError);
}

TEST(UGUIEventListenerRelay, EveryClickPlaysTheSoundAndMissingControlsAreSkipped) {
  ListenerScene s;
  UGUIEventListener* l = s.Listen();
  // The object has neither a Toggle nor a Slider. If a relay ran anyway, its word would turn up in
  // the journal and break the exact list below.
  l->onToggleChanged = [&](SceneObject*, bool) { s.journal.push_back("toggle"); };
  l->onSliderChanged = [&](SceneObject*, float) { s.journal.push_back("slider"); };
  s.events->Click(150, 120);
  s.events->Click(150, 120, PointerButton::Right);
  // Press, move and release stay on the object, so this 100-pixel drag counts as the third click
  // after the left and the right one.
  s.events->Press(150, 120);
  s.events->Move(250, 120);
  s.events->Release(250, 120);
  // Leaving the object gives the single "hover out"; the moves inside it add no further hover
  // entries.
  s.events->Move(900, 600);
  s.Frame();
  EXPECT_THAT(s.journal, ElementsAre("hover in", "click go", "click go", "click go", "hover out"))
      << "no toggle and no slider on the object: those relays are skipped; a drag that ends on the object clicks";
  EXPECT_THAT(s.entrance->TakeSounds(), ElementsAre(2002, 2002, 2002)) << "any button clicks";
  // From here the click has no sound hook to go through, and it must still reach onClick.
  s.entrance->RemoveHook();
  s.events->Click(150, 120);
  s.Frame();
  EXPECT_EQ(s.journal.back(), "click go") << "without the hook the click goes on";
  Engine::Current().Destroy(&s.entrance->sceneObject());
  // The entrance is gone only once a frame has ended, so this frame has to run before the next
  // click.
  s.Frame();
  s.events->Click(150, 120);
  s.Frame();
  // Three clicks in the first part, one without the hook and one without the entrance make five.
  EXPECT_EQ(std::count(s.journal.begin(), s.journal.end(), "click go"), 5) << "and without an entrance";
}

TEST(UGUIEventListenerRelay, ControlValuesReachTheCallbacks) {
  ListenerScene s;
  auto* toggle = s.go->AddComponent<Toggle>();
  auto* slider = s.go->AddComponent<Slider>();
  auto* dropdown = s.go->AddComponent<Dropdown>();
  auto* field = s.go->AddComponent<InputField>();
  dropdown->AddOptions(std::vector<std::string>{"a", "b"});
  // Index 1 differs from the default selection, so "dropdown 1" shows that the relay reads the
  // dropdown's current value. It is set before any callback exists, so nothing is logged here.
  dropdown->SetValueWithoutNotify(1);
  field->SetText("typed");
  UGUIEventListener* l = s.Listen();
  std::vector<std::string> values;
  l->onToggleChanged = [&](SceneObject*, bool on) { values.push_back(on ? "toggle on" : "toggle off"); };
  // The value is logged as whole hundredths, which keeps float formatting out of the comparison.
  l->onSliderChanged = [&](SceneObject*, float v) { values.push_back("slider " + std::to_string(static_cast<int>(v * 100))); };
  l->onScrollbarChanged = [&](SceneObject*, float) { values.push_back("scrollbar"); };
  l->onDrapDownChanged = [&](SceneObject*, std::int32_t v) { values.push_back("dropdown " + std::to_string(v)); };
  l->onInputFieldChanged = [&](SceneObject*, const std::string& t) { values.push_back("input " + t); };
  s.events->SetSelectedObject(s.go);
  s.Frame();  // one update-selected
  s.events->Press(150, 120);
  // The drag ends at x 250 on an object that starts at 100 and is 200 wide: (250 - 100) / 200 =
  // 0.75, logged as "slider 75".
  s.events->Move(250, 120);
  s.events->Release(250, 120);
  s.Frame();
  EXPECT_EQ(values[0], "dropdown 1") << "selection";
  EXPECT_EQ(values[1], "input typed") << "update while selected";
  EXPECT_THAT(values, ::testing::Contains("slider 75")) << "the drag relays the slider, not the missing scrollbar";
  EXPECT_THAT(values, ::testing::Not(::testing::Contains("scrollbar")));
  EXPECT_EQ(values.back(), "toggle on") << "the release over the object clicked; the toggle's own click ran first";
  EXPECT_TRUE(toggle->isOn());
  s.events->Key("submit");
  s.Frame();
  s.events->SetSelectedObject(nullptr);
  EXPECT_EQ(s.journal.back(), "submit");
  EXPECT_EQ(values.back(), "input typed") << "deselection";
  (void)slider;
}

// The listener is also an event trigger with a list of entries. Pointer down still runs its entry,
// but the listener handles the click itself, so a PointerClick entry stays silent.
TEST(UGUIEventListenerRelay, OtherEventKindsKeepTheTriggerEntries) {
  ListenerScene s;
  UGUIEventListener* l = s.Listen();
  int downs = 0;
  int clicks = 0;
  l->triggers().Add(EventTriggerType::PointerDown).AddListener([&](BaseEventData*) { ++downs; });
  l->triggers().Add(EventTriggerType::PointerClick).AddListener([&](BaseEventData*) { ++clicks; });
  s.events->Click(150, 120);
  s.Frame();
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(clicks, 0) << "the click is the listener's relay";
}

// ---- ButtonWithParams

class StateProbeButton : public ButtonWithParams {
 public:
  // Frame number and state of each transition, in order. The submit tests compare the frame
  // numbers to measure how long the pressed look lasts.
  std::vector<std::pair<std::int64_t, SelectionState>> transitions;

 protected:
  // Records first and then calls the base, so the button behaves as it would without the probe.
  void DoStateTransition(SelectionState state, bool instant) override {
    transitions.emplace_back(Time::Frame(), state);
    ButtonWithParams::DoStateTransition(state, instant);
  }
};

struct ButtonScene : UIScene {
  SoundEntrance* entrance = AddSoundEntrance();
  SceneObject* go = UIScene::Target("btn", root(), 100, 100, 200, 50, ProbeKind::None);
  // Members are built in the order they are declared: the button needs the object above it, and
  // the constructor body then needs the button.
  StateProbeButton* button = go->AddComponent<StateProbeButton>();
  std::vector<std::string> clicks;
  ButtonScene() {
    button->param = Value(42);
    // Logs the object's name with the parameter, so "btn 42" proves that both arguments arrived.
    button->onClick().AddListener([this](SceneObject* o, Value p) {
      clicks.push_back(o->name() + " " + std::to_string(p.AsInteger()));
    });
  }
};

TEST(ButtonWithParamsClick, LeftClickPlaysTheSoundThenCarriesObjectAndParam) {
  ButtonScene s;
  s.events->Click(150, 120);
  s.events->Click(150, 120, PointerButton::Right);
  s.Frame();
  EXPECT_THAT(s.clicks, ElementsAre("btn 42"));
  EXPECT_THAT(s.entrance->TakeSounds(), ElementsAre(2002)) << "a right click is no click at all";
  // Press is called directly here, without the event system, so the button's own checks must stop
  // it. A button that is not interactable gives neither a click nor a sound.
  s.button->SetInteractable(false);
  s.button->Press();
  // Made interactable again so that the inactive object is the one reason left for the next Press
  // to do nothing.
  s.button->SetInteractable(true);
  s.go->SetActive(false);
  s.button->Press();
  EXPECT_THAT(s.clicks, ElementsAre("btn 42"));
  EXPECT_THAT(s.entrance->TakeSounds(), IsEmpty());
}

TEST(ButtonWithParamsSubmit, PressedLookLastsTheFadeDurationInUnscaledFrames) {
  ButtonScene s;
  ColorBlock colors = s.button->colors();
  // 0.0625 has an exact binary form, so four frames add up to 0.25 without rounding and the end of
  // the fade falls on a definite frame.
  colors.fadeDuration = 0.25f;  // four frames of 1/16 s
  s.button->SetColors(colors);
  s.events->SetSelectedObject(s.go);
  s.Frame(0.0625);
  // At half speed a fade in game time would need eight frames. The loop below runs six, so the
  // second transition would be missing.
  Time::SetScale(0.5f);  // the fade counts unscaled time
  // Selecting the object has already caused transitions; clearing them leaves those of the submit.
  s.button->transitions.clear();
  s.events->Key("submit");
  s.Frame(0.0625);
  // Read after the frame that handled the key, so it is the number of the frame in which the
  // pressed look began.
  const std::int64_t submitFrame = Time::Frame();
  // Two frames more than the fade needs, so a stray third transition would show in the size check.
  for (int i = 0; i < 6; ++i) s.Frame(0.0625);
  ASSERT_EQ(s.button->transitions.size(), 2u);
  EXPECT_EQ(s.button->transitions[0], std::make_pair(submitFrame, SelectionState::Pressed));
  EXPECT_EQ(s.button->transitions[1], std::make_pair(submitFrame + 4, SelectionState::Selected));
  EXPECT_THAT(s.clicks, ElementsAre("btn 42"));

  colors.fadeDuration = 0;
  s.button->SetColors(colors);
  s.button->transitions.clear();
  s.events->Key("submit");
  s.Frame(0.0625);
  ASSERT_EQ(s.button->transitions.size(), 2u) << "a zero fade returns at once";
  // Equal frame numbers mean that the button went to Pressed and back within one frame.
  EXPECT_EQ(s.button->transitions[0].first, s.button->transitions[1].first);
}

TEST(ButtonWithParamsClick, ClonesKeepTheDesignerListenersAndTheParameter) {
  UIScene s;
  SceneObject* panel = UIScene::Box("panel", s.root(), 0, 0, 600, 400);
  SceneObject* go = UIScene::Target("btn", panel->transform(), 100, 100, 200, 50);
  auto* button = go->AddComponent<ButtonWithParams>();
  button->param = Value("p");
  // A persistent listener is stored as a target and a method name, so cloning can point it at the
  // copy's own probe. The listener added on the next line is a function object, and the copy does
  // not get it.
  button->onClick().AddPersistentListener(go->GetComponent<UIProbe>(), "Count");
  button->onClick().AddListener([](SceneObject*, Value) { UIProbe::Journal().push_back("run-time"); });
  // The panel is cloned, not the button, so the button and its probe are copied as part of a
  // subtree and the reference between them has to be moved along.
  SceneObject* copy = panel->Clone(&s.root());
  auto* copied = copy->Child(0)->GetComponent<ButtonWithParams>();
  EXPECT_EQ(copied->param, Value("p"));
  copied->Press();
  EXPECT_THAT(UIProbe::Take(), ElementsAre("btn:Count")) << "the copy's own probe, and no run-time listener";
  // Both probes sit on an object named "btn", so the journal text alone cannot tell them apart.
  // The counter on the copy's probe does.
  EXPECT_EQ(copy->Child(0)->GetComponent<UIProbe>()->calls, 1);
}

TEST(ButtonWithParamsSubmit, ListenerThatDisablesTheButtonSkipsThePressedLook) {
  ButtonScene s;
  // The scene's own listener still logs the click, while this one turns the button off during the
  // same click, before the pressed look would start.
  s.button->onClick().AddListener([&](SceneObject*, Value) { s.button->SetInteractable(false); });
  s.events->SetSelectedObject(s.go);
  s.Frame();
  s.button->transitions.clear();
  // Called directly, without the event system, so the transitions recorded here come from this one
  // submit.
  s.button->HandleSubmit(*std::make_unique<BaseEventData>());
  // Other transitions, such as the change to the disabled look, are allowed; what must not appear
  // is Pressed.
  for (const auto& t : s.button->transitions) EXPECT_NE(t.second, SelectionState::Pressed);
  EXPECT_EQ(s.clicks.size(), 1u);
}

// ---- DropdownWithParams

TEST(DropdownWithParamsChange, CarriesIndexDropdownAndParamWithoutSound) {
  UIScene s;
  SoundEntrance* entrance = AddSoundEntrance();
  auto* dd = UIScene::Target("dd", s.root(), 100, 100, 200, 40, ProbeKind::None)->AddComponent<DropdownWithParams>();
  dd->AddOptions(std::vector<std::string>{"a", "b", "c"});
  dd->param = Value("row");
  std::vector<std::string> seen;
  // Compares the sender with dd, so the log shows which dropdown raised the event as well as the
  // index and the parameter.
  dd->onValueChangedWithParams.AddListener([&](std::int32_t i, DropdownWithParams* from, Value p) {
    seen.push_back(std::to_string(i) + (from == dd ? " self " : " other ") + p.AsString());
  });
  // SetValue reports the change, while SetValueWithoutNotify moves the index back without a
  // report, so one entry is expected.
  dd->SetValue(2);
  dd->SetValueWithoutNotify(0);
  EXPECT_THAT(seen, ElementsAre("2 self row"));
  EXPECT_THAT(entrance->TakeSounds(), IsEmpty());
  // Clearing the dropdown's plain event also cuts the event with parameters, because that one is
  // fed by a listener on it. The next SetValue changes the index from 0 to 1 and still adds no
  // entry.
  dd->onValueChanged().RemoveAllListeners();
  dd->SetValue(1);
  EXPECT_EQ(seen.size(), 1u) << "its relay is a run-time listener of the dropdown's own event";
}

// ---- ToggleWithParams

struct LongPressScene : UIScene {
  SoundEntrance* entrance = AddSoundEntrance();
  SceneObject* go = UIScene::Target("tg", root(), 100, 100, 50, 50, ProbeKind::None);
  ToggleWithParams* toggle = go->AddComponent<ToggleWithParams>();
  std::vector<double> longPresses;  // game time of each
  std::vector<std::string> changes;
  LongPressScene() {
    toggle->param = Value(7);
    // Logs game time, not clock time, so the tests can measure the delay under a changed time
    // scale.
    toggle->OnLongPress().AddListener([this](SceneObject*, Value) { longPresses.push_back(Time::GameTime()); });
    toggle->onValueChangedWithParams.AddListener([this](bool on, SceneObject* o, Value p) {
      changes.push_back(std::string(on ? "on " : "off ") + o->name() + " " + std::to_string(p.AsInteger()));
    });
    // The toggle gets its first frame here, before any test presses it.
    Frame();
  }
  // Holds the pointer down for `seconds` of clock time in 20 ms frames, then releases it.
  double Hold(double seconds) {
    events->Press(120, 120);
    Frame();
    // Read after the frame that handled the press, and returned so that a test can measure the
    // delay from this point.
    const double pressedAt = Time::GameTime();
    // One frame has already run, so the loop starts at 0.02: for 1.5 seconds it adds 74 frames, 75
    // in all. The small margin keeps rounding in the repeated sum from adding one more.
    for (double t = 0.02; t < seconds - 1e-9; t += 0.02) Frame();
    events->Release(120, 120);
    Frame();
    return pressedAt;
  }
};

TEST(ToggleWithParamsLongPress, AHoldOfOneAndAHalfSecondsRaisesItOnceAfterOneSecond) {
  LongPressScene s;
  const double pressedAt = s.Hold(1.5);
  ASSERT_EQ(s.longPresses.size(), 1u);
  // The delay can end between two frames and is noticed at the next one, so the tolerance is one
  // 20 ms frame and a little more.
  EXPECT_NEAR(s.longPresses[0] - pressedAt, 1.0, 0.021);
  EXPECT_TRUE(s.toggle->isOn()) << "the click that ends the hold still flips it";
  EXPECT_THAT(s.changes, ElementsAre("on tg 7"));
  EXPECT_THAT(s.entrance->TakeSounds(), ElementsAre(2002));
  EXPECT_TRUE(s.toggle->isLongPress()) << "the flag keeps its value after the release";
}

TEST(ToggleWithParamsLongPress, AShortHoldRaisesNothing) {
  LongPressScene s;
  s.Hold(0.5);
  // Sixty frames are 1.2 seconds. Added to the hold of 0.5 that passes the one-second mark, so a
  // countdown that survived the release would show up here.
  for (int i = 0; i < 60; ++i) s.Frame();
  EXPECT_THAT(s.longPresses, IsEmpty());
  EXPECT_THAT(s.changes, ElementsAre("on tg 7"));
}

TEST(ToggleWithParamsLongPress, SlowedGameTimeStretchesTheDelay) {
  LongPressScene s;
  Time::SetScale(0.5f);
  s.Hold(1.5);  // 0.75 s of game time
  EXPECT_THAT(s.longPresses, IsEmpty());
  // Had the 0.75 seconds of the first hold been carried over, the event would come 0.25 seconds
  // into this one. The check for a full second shows that a new press starts the count again.
  const double pressedAt = s.Hold(2.5);  // 1.25 s of game time
  ASSERT_EQ(s.longPresses.size(), 1u);
  // At half speed a 20 ms frame is 10 ms of game time, hence the smaller tolerance.
  EXPECT_NEAR(s.longPresses[0] - pressedAt, 1.0, 0.011);
}

TEST(ToggleWithParamsLongPress, AnyButtonClickAsksForTheSoundAndOnLongPressIsNeverMissing) {
  LongPressScene s;
  // A right click asks for the sound but does not flip the toggle.
  s.events->Click(120, 120, PointerButton::Right);
  s.Frame();
  EXPECT_FALSE(s.toggle->isOn());
  EXPECT_THAT(s.entrance->TakeSounds(), ElementsAre(2002));
  EXPECT_EQ(&s.toggle->OnLongPress(), &s.toggle->OnLongPress());
  // Replacing the event drops the listener that the scene's constructor added, so the count falls
  // to zero while the accessor keeps working.
  s.toggle->SetOnLongPress(ToggleWithParams::ToggleLongPressEvent());
  EXPECT_EQ(s.toggle->OnLongPress().GetRuntimeListenerCount(), 0);
}

// ---- ScrollRectEnhanced and UIScrollDrag

struct DragScene : UIScene {
  SceneObject* view = UIScene::Target("view", root(), 100, 100, 400, 300, ProbeKind::None);
  ScrollRectEnhanced* scroll = view->AddComponent<ScrollRectEnhanced>();
  RectTransform* content = nullptr;
  DragScene() {
    SceneObject* c = SceneObject::CreateWith<RectTransform>("Content", &view->transform());
    content = &RectOf(c);
    // Anchored along the top edge, the content takes the view's width and has a height of its own.
    // At 1000 high in a view of 300, 700 pixels are hidden, which is the full scroll range.
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({1, 1});
    content->SetPivot({0, 1});
    content->SetSizeDelta({0, 1000});
    scroll->SetContent(content);
    scroll->SetHorizontal(false);
    // Without inertia the content stays where the release leaves it, so the tests can compare
    // exact positions.
    scroll->SetInertia(false);
  }
  // The first move of 20 pixels starts the drag and does not scroll. The content then follows the
  // second move, so it shifts by dy and not by 20 + dy.
  void Drag(float x, float y, float dy) {
    events->Press(x, y);
    events->Move(x, y + 20);
    events->Move(x, y + 20 + dy);
    events->Release(x, y + 20 + dy);
    Frame();
  }
};

TEST(ScrollRectEnhancedDrag, BeginAndEndCarryTheNormalisedPositionAfterTheOwnHandling) {
  DragScene s;
  EXPECT_EQ(&s.scroll->onBeginDragEvent(), &s.scroll->onBeginDragEvent());
  std::vector<float> begins, ends;
  s.scroll->onBeginDragEvent().AddListener([&](Vector2 p) { begins.push_back(p.y); });
  s.scroll->onEndDragEvent().AddListener([&](Vector2 p) { ends.push_back(p.y); });
  s.Drag(300, 200, 70);
  // Nothing has scrolled when the drag begins, and 1 is the top of the range.
  EXPECT_THAT(begins, ElementsAre(1.0f));
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_NEAR(ends[0], 0.9f, 1e-5) << "70 of the 700 hidden pixels";
}

TEST(UIScrollDragHandOver, ACellThatTakesDragsPassesThemToTheScrollRect) {
  DragScene s;
  SceneObject* cell = UIScene::Target("cell", *s.content, 0, -200, 400, 200, ProbeKind::None);
  // The cell hangs from the top left corner of the content, which puts it under the point (300,
  // 300) where both drags start.
  RectOf(cell).SetAnchorMin({0, 1});
  RectOf(cell).SetAnchorMax({0, 1});
  auto* handOver = cell->AddComponent<UIScrollDrag>();
  Image* image = cell->GetComponent<Image>();
  std::vector<bool> flagDuringDrag;
  // Samples the image's flag at the moment the scroll rect begins its drag, which fixes the order
  // of the hand-over steps.
  s.scroll->onBeginDragEvent().AddListener([&](Vector2) { flagDuringDrag.push_back(image->raycastTarget()); });
  s.Frame();
  EXPECT_EQ(handOver->scroll_rect.get(), s.scroll) << "found above at the first frame";
  s.Drag(300, 300, 50);
  EXPECT_FLOAT_EQ(s.content->anchoredPosition().y, 50);
  EXPECT_THAT(flagDuringDrag, ElementsAre(true)) << "handed on before the flag is cleared";
  EXPECT_TRUE(image->raycastTarget()) << "restored at the end";

  // Already no pointer target: a child takes the hit, and the flag stays cleared.
  image->SetRaycastTarget(false);
  UIScene::Target("icon", cell->transform(), 0, 0, 400, 200, ProbeKind::None);
  s.Drag(300, 300, 50);
  // The second drag adds its 50 to the 50 from the first, so the hand-over also works when the
  // pointer hits a child of the cell.
  EXPECT_FLOAT_EQ(s.content->anchoredPosition().y, 100);
  // The end of a drag must not switch on a flag that was off before the drag began.
  EXPECT_FALSE(image->raycastTarget());
}

TEST(UIScrollDragHandOver, WithoutScrollRectOrImageTheStepsAreSkipped) {
  UIScene s;
  SceneObject* lone = UIScene::Box("lone", s.root(), 100, 100, 200, 200);
  // The child's image takes the pointer, since the object with the UIScrollDrag has no image of
  // its own. The drag therefore reaches a component with no image to change and no scroll rect
  // above it.
  Stretched("hit", lone->transform())->AddComponent<Image>();
  lone->AddComponent<UIScrollDrag>();
  s.Frame();
  s.events->Press(150, 150);
  s.events->Move(150, 250);
  s.events->Release(150, 250);
  s.Frame();
  SUCCEED() << "nothing to hand on to, nothing to restore";
}

}  // namespace
