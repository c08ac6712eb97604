/*
 * Checks how UI events keep and call their listeners, what cloning a panel does with them, and
 * which event-trigger entries run for scripted pointer, key and selection input. Probe methods and
 * test lambdas append strings to one journal behind UIProbe::Journal(), and UIProbe::Take() hands
 * the strings back and empties it, so a test fires something and compares what was recorded, in
 * order. Input tests send input through the scene's events member and call Frame() before they
 * read the results. PanelScene builds the panel that the clone tests copy.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/Button.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "tests/support/UITestSupport.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A persistent listener is a target plus a method name, and the named method decides whether the
// event's value is passed on. Invoke(7) reaches "Take" with the number, giving "p:Take 7", and
// "Count" without it, giving "p:Count", in the order they were added.
TEST(UIEventListeners, DesignerListenersTakeTheArgumentsOrNothing) {
  UIScene s;
  UIProbe* probe = UIScene::Box("p", s.root(), 0, 0, 1, 1)->AddComponent<UIProbe>();
  UIEvent<float> changed;
  changed.AddPersistentListener(probe, "Take");
  changed.AddPersistentListener(probe, "Count");  // no parameters: called without the value
  changed.Invoke(7);
  EXPECT_THAT(UIProbe::Take(), ElementsAre("p:Take 7", "p:Count"));
  EXPECT_EQ(changed.GetPersistentEventCount(), 2);
  EXPECT_EQ(changed.GetPersistentTarget(0), probe);
  EXPECT_EQ(changed.GetPersistentMethodName(1), "Count");

  // Removal closes the gap: "Count" moves from index 1 to index 0 and one entry is left, so 3 and
  // -1 both lie outside the list.
  changed.RemovePersistentListener(0);
  EXPECT_THAT(changed.GetPersistentMethodName(0), "Count");
  EXPECT_THROW(changed.RemovePersistentListener(3), IndexOutOfRangeError);
  EXPECT_THROW(changed.GetPersistentTarget(-1), IndexOutOfRangeError);
  // A null target or an empty method name is refused when the listener is added. A name that is
  // merely unknown is accepted here and reported at Invoke, as the next test shows.
  EXPECT_THROW(changed.AddPersistentListener(nullptr, "Count"), std::invalid_argument);
  EXPECT_THROW(changed.AddPersistentListener(probe, ""), std::invalid_argument);
}

// Six listeners are attached and four of them fail in different ways, yet Invoke returns normally
// and the other two run in order. The failures come before the last working listener, so stopping
// at one of them would lose "after" from the journal.
TEST(UIEventListeners, FaultyListenersAreLoggedAndTheOthersStillRun) {
  UIScene s;
  SceneObject* gone = UIScene::Box("gone", s.root(), 0, 0, 1, 1);
  UIProbe* probe = UIScene::Box("p", s.root(), 0, 0, 1, 1)->AddComponent<UIProbe>();
  UIEvent<> click;
  click.AddPersistentListener(probe, "NoSuchMethod");
  // The target is alive when it is attached and destroyed further down, so the event is left
  // holding an entry whose target has gone.
  click.AddPersistentListener(gone->AddComponent<UIProbe>(), "Count");
  click.AddPersistentListener(probe, "Take");  // needs a number the event does not have
  click.AddPersistentListener(probe, "Count");
  click.AddListener([] { throw std::runtime_error("listener failed"); });
  click.AddListener([] { UIProbe::Journal().push_back("after"); });
  Engine::Current().Destroy(gone);
  // The counts are taken after Destroy, so the differences below hold what Invoke logs and nothing
  // from the setup.
  const auto errors = Log::Count(LogType::Error);
  const auto warnings = Log::Count(LogType::Warning);
  const auto exceptions = Log::Count(LogType::Exception);
  click.Invoke();
  EXPECT_THAT(UIProbe::Take(), ElementsAre("p:Count", "after"));
  // Two errors come from "NoSuchMethod" and from "Take" without its number, one warning from the
  // destroyed target and one exception from the throwing lambda. With the two journal entries that
  // accounts for all six listeners.
  EXPECT_EQ(Log::Count(LogType::Error), errors + 2) << "two methods that cannot be called";
  EXPECT_EQ(Log::Count(LogType::Warning), warnings + 1) << "the destroyed target";
  EXPECT_EQ(Log::Count(LogType::Exception), exceptions + 1);
}

// Invoke must cope with a listener that removes itself and adds another while the list is being
// run. After the first call the list holds just the added listener, so the second call leaves
// first at 1 and raises second to 1.
TEST(UIEventListeners, ListenersMayChangeTheListWhileItRuns) {
  UIEvent<> click;
  int first = 0, second = 0;
  using Callable = std::function<void()>;
  // Declared before it is assigned because the lambda refers to it by reference. RemoveListener
  // needs an action equal to the one that was added, so the listener has to be able to name
  // itself.
  UIAction removeSelf;
  removeSelf = UIAction(Callable([&] {
    ++first;
    click.RemoveListener(removeSelf);
    click.AddListener(UIAction(Callable([&] { ++second; })));
  }));
  click.AddListener(removeSelf);
  click.Invoke();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0) << "added during the call: runs from the next one";
  click.Invoke();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(click.GetRuntimeListenerCount(), 1);
}

// A panel holding a button, a label, an image, a slider and an event trigger, with designer
// listeners aimed inside the panel and outside it.
struct PanelScene : UIScene {
  SceneObject* panel = nullptr;
  // Lives inside the panel, so a clone must point its listeners at the clone's own probe.
  UIProbe* inner = nullptr;
  // Lives beside the panel under the root, so a clone must keep pointing at this same probe.
  UIProbe* outer = nullptr;
  Button* button = nullptr;
  Slider* slider = nullptr;
  // Four pixels at four bytes each make the 16 bytes. The texture is declared before the sprite
  // because members are initialised in that order and the sprite is created from it.
  std::unique_ptr<Texture> texture = std::make_unique<Texture>(2, 2, std::vector<std::uint8_t>(16, 255));
  std::unique_ptr<Sprite> sprite = Sprite::Create(*texture);

  // The order in which the children are made matters: the clone test reads inner, button and
  // slider as children 0, 1 and 2 of the copy.
  PanelScene() {
    outer = UIScene::Box("outer", root(), 0, 0, 1, 1)->AddComponent<UIProbe>();
    outer->label = "outer";
    panel = UIScene::Box("panel", root(), 0, 0, 500, 500);
    // Made before the other children, so if a clone kept it, every index used by the clone test
    // would be off by one.
    SceneObject* gone = UIScene::Box("gone", panel->transform(), 0, 0, 1, 1);
    inner = UIScene::Box("inner", panel->transform(), 0, 0, 1, 1)->AddComponent<UIProbe>();
    inner->label = "inner";
    // Destroyed but not yet freed when the clone is made: the clone leaves it out.
    Engine::Current().Destroy(gone);

    SceneObject* b = UIScene::Target("button", panel->transform(), 10, 10, 100, 30, ProbeKind::None);
    b->GetComponent<Image>()->SetSprite(Handle<Sprite>(sprite.get()));
    b->GetComponent<Image>()->SetColor({1, 0.5f, 0, 1});
    button = b->AddComponent<Button>();
    // Two persistent listeners, one aimed inside the panel and one outside, and one run-time
    // listener. A clone is expected to carry the first two and drop the third.
    button->onClick().AddPersistentListener(inner, "Count");
    button->onClick().AddPersistentListener(outer, "Count");
    button->onClick().AddListener([] { UIProbe::Journal().push_back("run-time"); });
    button->SetInteractable(false);

    Text* label = UIScene::Box("label", b->transform(), 0, 0, 100, 30)->AddComponent<Text>();
    label->SetText("Hello");
    label->SetFontSize(22);

    SceneObject* so = UIScene::Target("slider", panel->transform(), 10, 100, 200, 20, ProbeKind::None);
    slider = so->AddComponent<Slider>();
    // The maximum is raised to 10 first, so that 4 does not exceed it when the value is set.
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);
    slider->SetValue(4);
    // The fill is a child of the slider, which makes this a component reference inside the panel
    // that a clone has to redirect to its own fill.
    slider->SetFillRect(static_cast<RectTransform*>(&UIScene::Box("fill", so->transform(), 0, 0, 1, 1)->transform()));
    // Attached after SetValue(4), so the setup itself does not call the probe.
    slider->onValueChanged().AddPersistentListener(inner, "Take");

    panel->AddComponent<Image>();
    // This trigger sits on the panel object itself, so the root of the clone is covered as well as
    // its children.
    panel->AddComponent<EventTrigger>()->triggers().Add(EventTriggerType::PointerClick).AddPersistentListener(inner, "Count");
    // Drops whatever the setup recorded, so a test using this scene starts from an empty journal.
    UIProbe::Journal().clear();
  }
};

// Compares the copy with the original piece by piece: plain values are equal, references into the
// panel lead to the copy's own objects, and references out of it are unchanged. The ASSERT lines
// guard pointers and counts that later lines depend on.
TEST(UIClone, DesignerValuesAreCopiedAndListenersRemappedIntoTheCopy) {
  PanelScene s;
  SceneObject* copy = s.panel->Clone(&s.root());
  ASSERT_EQ(copy->ChildCount(), 3) << "inner, button, slider";
  UIProbe* innerCopy = copy->Child(0)->GetComponent<UIProbe>();
  Button* buttonCopy = copy->Child(1)->GetComponent<Button>();
  Slider* sliderCopy = copy->Child(2)->GetComponent<Slider>();
  ASSERT_NE(innerCopy, nullptr);
  ASSERT_NE(buttonCopy, nullptr);
  ASSERT_NE(sliderCopy, nullptr);

  UIEvent<>& onClick = buttonCopy->onClick();
  ASSERT_EQ(onClick.GetPersistentEventCount(), 2);
  EXPECT_EQ(onClick.GetPersistentTarget(0), innerCopy) << "a target inside the panel maps to its copy";
  EXPECT_EQ(onClick.GetPersistentTarget(1), s.outer) << "a target outside stays";
  EXPECT_EQ(onClick.GetRuntimeListenerCount(), 0) << "run-time listeners belong to the original";
  EXPECT_EQ(s.button->onClick().GetPersistentTarget(0), s.inner) << "the original is untouched";
  EXPECT_FALSE(buttonCopy->interactable());
  EXPECT_EQ(buttonCopy->targetGraphic(), copy->Child(1)->GetComponent<Image>());

  Image* imageCopy = copy->Child(1)->GetComponent<Image>();
  EXPECT_EQ(imageCopy->sprite().get(), s.sprite.get()) << "assets are shared";
  EXPECT_EQ(imageCopy->color(), (Color{1, 0.5f, 0, 1}));
  Text* labelCopy = copy->Child(1)->Child(0)->GetComponent<Text>();
  EXPECT_EQ(labelCopy->text(), "Hello");
  EXPECT_EQ(labelCopy->fontSize(), 22);

  EXPECT_EQ(sliderCopy->maxValue(), 10);
  EXPECT_TRUE(sliderCopy->wholeNumbers());
  EXPECT_EQ(sliderCopy->value(), 4);
  EXPECT_EQ(sliderCopy->fillRect(), &copy->Child(2)->Child(0)->transform());
  EXPECT_EQ(sliderCopy->onValueChanged().GetPersistentTarget(0), innerCopy);

  EventTrigger* triggerCopy = copy->GetComponent<EventTrigger>();
  ASSERT_EQ(triggerCopy->triggers().size(), 1);
  EXPECT_EQ(triggerCopy->triggers()[0].callback.GetPersistentTarget(0), innerCopy);

  // Shows that the remapped listeners really run. Press calls "Count" on the copied inner probe
  // and on the shared outer one, then moving the slider from 4 to 6 calls "Take". No "run-time"
  // entry appears, because that listener was not cloned.
  buttonCopy->SetInteractable(true);
  buttonCopy->Press();
  sliderCopy->SetValue(6);
  EXPECT_THAT(UIProbe::Take(), ElementsAre("inner:Count", "outer:Count", "inner:Take 6"));
  // Both inner probes carry the label "inner", so the journal cannot tell them apart. The counters
  // can: the copy was counted once, by "Count", and the original not at all.
  EXPECT_EQ(innerCopy->calls, 1);
  EXPECT_EQ(s.inner->calls, 0);
}

// Cloning remaps targets, but plain assignment between events does not: after it, the copied
// button's first listener points at the original inner probe, although the clone had given it the
// copied one.
TEST(UIClone, AssigningEventsInTheSceneCopiesWithoutRemapping) {
  PanelScene s;
  SceneObject* copy = s.panel->Clone(&s.root());
  Button* buttonCopy = copy->Child(1)->GetComponent<Button>();
  buttonCopy->onClick() = s.button->onClick();
  EXPECT_EQ(buttonCopy->onClick().GetPersistentTarget(0), s.inner);
  // The field can be found by name, but reading its value through reflection throws, so code that
  // walks fields has to expect this for events.
  const FieldInfo* field = Button::StaticType().FindField("onClick");
  ASSERT_NE(field, nullptr);
  EXPECT_THROW(field->get(*buttonCopy), InvalidCastError) << "events have no boxed form";
}

// The enumerator's number is the index into the table, so the names must stay in the order of
// EventTriggerType. There are 17 names for the values 0 to 16, and a value outside that range must
// not be passed.
const char* TypeName(EventTriggerType type) {
  static const char* names[] = {"PointerEnter", "PointerExit", "PointerDown", "PointerUp", "PointerClick", "Drag",
                                "Drop", "Scroll", "UpdateSelected", "Select", "Deselect", "Move",
                                "InitializePotentialDrag", "BeginDrag", "EndDrag", "Submit", "Cancel"};
  return names[static_cast<int>(type)];
}

// Adds one entry for each type from 0 up to Cancel, which relies on the enumerators being
// contiguous with Cancel last. The lambdas capture label and type by value because they run long
// after the loop has ended.
EventTrigger* RecordingTrigger(SceneObject* o, const std::string& label) {
  auto* trigger = o->AddComponent<EventTrigger>();
  for (int i = 0; i <= static_cast<int>(EventTriggerType::Cancel); ++i) {
    const auto type = static_cast<EventTriggerType>(i);
    trigger->triggers().Add(type).AddListener([label, type](BaseEventData* data) {
      std::string entry = label + ":" + TypeName(type);
      // The casts check which class of event data arrives: a move should bring axis data and a
      // scroll pointer data. A mismatch is written as " (?)", so it shows up as a difference in
      // the journal.
      if (type == EventTriggerType::Move) entry += dynamic_cast<AxisEventData*>(data) ? " (axis)" : " (?)";
      if (type == EventTriggerType::Scroll) entry += dynamic_cast<PointerEventData*>(data) ? " (pointer)" : " (?)";
      UIProbe::Journal().push_back(entry);
    });
  }
  return trigger;
}

// The steps share one scene and run in order, each starting from the state the one before left:
// the drag needs the press, and the key steps need the object selected earlier. Reordering or
// removing a step changes what the later ones record.
TEST(EventTriggerEntries, EachEventRunsTheEntriesForItsType) {
  UIScene s;
  SceneObject* a = UIScene::Target("a", s.root(), 0, 0, 100, 100, ProbeKind::None);
  RecordingTrigger(a, "a");
  // Listens for Drop alone, so the pointer passing over this object adds nothing else to the
  // expected lists.
  SceneObject* slot = UIScene::Target("slot", s.root(), 200, 0, 100, 100, ProbeKind::None);
  slot->AddComponent<EventTrigger>()->triggers().Add(EventTriggerType::Drop).AddListener([](BaseEventData*) {
    UIProbe::Journal().push_back("slot:Drop");
  });

  const struct {
    const char* step;
    std::function<void()> act;
    std::vector<std::string> expected;
  } steps[] = {
      {"enter", [&] { s.events->Move(50, 50); }, {"a:PointerEnter"}},
      {"press", [&] { s.events->Press(50, 50); }, {"a:PointerDown", "a:InitializePotentialDrag"}},
      {"drag", [&] { s.events->Move(50, 70); }, {"a:BeginDrag", "a:Drag"}},
      {"release over itself", [&] { s.events->Release(50, 70); }, {"a:PointerUp", "a:PointerClick", "a:EndDrag"}},
      {"scroll", [&] { s.events->Scroll(0, 1); }, {"a:Scroll (pointer)"}},
      {"select", [&] { s.events->SetSelectedObject(a); }, {"a:Select", "a:UpdateSelected"}},
      {"submit", [&] { s.events->Key("submit"); }, {"a:UpdateSelected", "a:Submit"}},
      {"cancel", [&] { s.events->Key("cancel"); }, {"a:UpdateSelected", "a:Cancel"}},
      {"move", [&] { s.events->Key("up"); }, {"a:UpdateSelected", "a:Move (axis)"}},
      {"deselect", [&] { s.events->SetSelectedObject(nullptr); }, {"a:Deselect"}},
      {"leave", [&] { s.events->Move(600, 600); }, {"a:PointerExit"}},
      {"drag onto the slot",
       [&] {
         // The previous step left the pointer at (600, 600), so pressing at (50, 50) first enters
         // "a". The release at (250, 50) is over the slot, which spans 200 to 300, so the slot
         // gets Drop and "a" gets no PointerClick, unlike the release over itself.
         s.events->Press(50, 50);
         s.events->Move(250, 50);
         s.events->Release(250, 50);
       },
       {"a:PointerEnter", "a:PointerDown", "a:InitializePotentialDrag", "a:PointerExit", "a:BeginDrag", "a:Drag",
        "a:PointerUp", "slot:Drop", "a:EndDrag"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    step.act();
    s.Frame();
    // Take() empties the journal, so each step is compared with its own entries alone, including
    // their order.
    EXPECT_EQ(UIProbe::Take(), step.expected);
  }
}

// One click at (50, 50) raises PointerDown and PointerClick. The one entry for the first and the
// two for the second make three calls, so several entries of the same type all run.
TEST(EventTriggerEntries, DesignerEntriesCallMethodsWithoutTheEventData) {
  UIScene s;
  SceneObject* a = UIScene::Target("a", s.root(), 0, 0, 100, 100, ProbeKind::None);
  UIProbe* probe = UIScene::Box("p", s.root(), 500, 500, 1, 1)->AddComponent<UIProbe>();
  EventTrigger* trigger = a->AddComponent<EventTrigger>();
  trigger->triggers().Add(EventTriggerType::PointerClick).AddPersistentListener(probe, "Count");
  trigger->triggers().Add(EventTriggerType::PointerDown).AddPersistentListener(probe, "Count");
  trigger->triggers().Add(EventTriggerType::PointerClick).AddPersistentListener(probe, "Count");
  s.events->Click(50, 50);
  s.Frame();
  EXPECT_EQ(probe->calls, 3);
  // Two entries remain, at 0 and 1, which makes 2 the first index out of range.
  trigger->triggers().Remove(0);
  EXPECT_EQ(trigger->triggers().size(), 2);
  EXPECT_THROW(trigger->triggers().Remove(2), IndexOutOfRangeError);
  EXPECT_EQ(TypeRegistry::Instance().Find("EventTrigger"), &EventTrigger::StaticType());
}

// Looks each class up by name and checks its direct base, so Text answers MaskableGraphic and not
// Graphic. A class added to the table must also be added to the loop that touches the types, or
// the lookup may come before its registration.
TEST(UIRegistry, EveryUiClassIsRegisteredWithItsBase) {
  const struct {
    const char* name;
    const char* base;
  } types[] = {
      {"RectTransform", "Transform"}, {"Canvas", "Component"},   {"Graphic", "Component"},
      {"MaskableGraphic", "Graphic"}, {"Text", "MaskableGraphic"}, {"Image", "MaskableGraphic"},
      {"Sprite", "Object"},           {"Selectable", "Component"}, {"Button", "Selectable"},
      {"Slider", "Selectable"},       {"EventTrigger", "Component"}, {"EventSystem", "Component"},
  };
  // Registration is lazy: touch each type.
  for (const TypeInfo* t : {&RectTransform::StaticType(), &Canvas::StaticType(), &Graphic::StaticType(),
                            &MaskableGraphic::StaticType(), &Text::StaticType(), &Image::StaticType(),
                            &Sprite::StaticType(), &Selectable::StaticType(), &Button::StaticType(),
                            &Slider::StaticType(), &EventTrigger::StaticType(), &EventSystem::StaticType()}) {
    ASSERT_NE(t, nullptr);
  }
  for (const auto& t : types) {
    SCOPED_TRACE(t.name);
    const TypeInfo* info = TypeRegistry::Instance().Find(t.name);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->Base(), nullptr);
    EXPECT_EQ(info->Base()->Name(), t.base);
  }
  EXPECT_NE(Selectable::StaticType().FindField("interactable"), nullptr);
  EXPECT_NE(Text::StaticType().FindField("color"), nullptr) << "inherited designer fields";
}

}  // namespace
