/*
 * Drives toggles, scrollbars, dropdowns and input fields with simulated clicks, keys and typed
 * text. Each control has a scene struct that builds it on a UIScene and records its events in a
 * list, so the tests can check the order and number of notifications as well as the final state.
 * Input is sent first and a Frame follows before its effects are read, while setters on the
 * controls take effect at once. Several inputs sent before one Frame are handled in the order they
 * were sent.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "tests/support/ControlTestSupport.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

struct ToggleScene : UIScene {
  Toggle* Make(const std::string& name, float x, std::vector<std::string>& journal) {
    SceneObject* o = UIScene::Target(name, root(), x, 100, 50, 50, ProbeKind::None);
    auto* toggle = o->AddComponent<Toggle>();
    Image* check = Stretched("check", o->transform())->AddComponent<Image>();
    // The check is stretched over the toggle, so it is taken out of hit testing and clicks land on
    // the toggle's own box.
    check->SetRaycastTarget(false);
    toggle->SetGraphic(check);
    // The listener holds a reference to journal, which must therefore exist for as long as the
    // toggle can change. The name is copied, because the parameter ends with this call.
    toggle->onValueChanged().AddListener([&journal, name](bool on) { journal.push_back(name + (on ? ":on" : ":off")); });
    return toggle;
  }
};

TEST(ToggleInput, LeftClickAndSubmitFlipItWhileInteractable) {
  ToggleScene s;
  std::vector<std::string> journal;
  Toggle* t = s.Make("t", 100, journal);
  EXPECT_EQ(t->graphic()->rendererColor().a, 0) << "the check is hidden while off";
  s.events->Click(120, 120);
  s.Frame();
  EXPECT_TRUE(t->isOn());
  EXPECT_EQ(t->graphic()->rendererColor().a, 1);
  s.events->Click(120, 120, PointerButton::Right);
  s.Frame();
  EXPECT_TRUE(t->isOn()) << "only the left button flips it";
  s.events->Key("submit");  // the left press selected it
  s.Frame();
  EXPECT_FALSE(t->isOn());
  t->SetInteractable(false);
  s.events->Click(120, 120);
  s.Frame();
  EXPECT_FALSE(t->isOn());
  // This really turns the toggle on, but the journal must not show it. The ignored clicks leave no
  // entry either.
  t->SetIsOnWithoutNotify(true);
  EXPECT_THAT(journal, ElementsAre("t:on", "t:off"));
}

TEST(ToggleInput, GroupKeepsOneOnAndHonoursSwitchingOff) {
  ToggleScene s;
  std::vector<std::string> journal;
  auto* group = UIScene::Box("group", s.root(), 0, 0, 10, 10)->AddComponent<ToggleGroup>();
  Toggle* a = s.Make("a", 100, journal);
  Toggle* b = s.Make("b", 200, journal);
  a->SetGroup(group);
  b->SetGroup(group);
  // Switching on from code obeys the group like a click does, so b's click below finds a toggle to
  // replace.
  a->SetIsOn(true);
  s.events->Click(220, 120);
  s.Frame();
  EXPECT_TRUE(b->isOn());
  EXPECT_FALSE(a->isOn());
  s.events->Click(220, 120);
  s.Frame();
  EXPECT_TRUE(b->isOn()) << "the last toggle on stays on";
  group->SetAllowSwitchOff(true);
  s.events->Click(220, 120);
  s.Frame();
  EXPECT_FALSE(b->isOn());
  EXPECT_FALSE(group->AnyTogglesOn());
  // The old toggle reports off before the new one reports on. The refused click on b leaves no
  // entry, so "b:off" comes only from the click after switching off was allowed.
  EXPECT_THAT(journal, ElementsAre("a:on", "a:off", "b:on", "b:off"));
}

struct ScrollbarScene : UIScene {
  Scrollbar* bar = nullptr;
  RectTransform* handle = nullptr;
  std::vector<float> changes;
  // The track runs from x 100 to 300 and the handle takes 0.2 of it, 40 wide, which leaves 0.8 of
  // the track for the value to move it through. The listener captures this, so the scene must not
  // be moved after it is built.
  ScrollbarScene() {
    SceneObject* o = UIScene::Target("bar", root(), 100, 100, 200, 20, ProbeKind::None);
    bar = o->AddComponent<Scrollbar>();
    SceneObject* h = Stretched("handle", Stretched("sliding area", o->transform())->transform());
    h->AddComponent<Image>();
    handle = &RectOf(h);
    bar->SetHandleRect(handle);
    bar->SetSize(0.2f);
    bar->onValueChanged().AddListener([this](float v) { changes.push_back(v); });
  }
};

TEST(ScrollbarInput, DraggingTheHandleKeepsTheGrabPointAndClampsAtTheEnds) {
  ScrollbarScene s;
  EXPECT_FLOAT_EQ(s.handle->anchorMin().x, 0);
  EXPECT_FLOAT_EQ(s.handle->anchorMax().x, 0.2f);
  s.events->Press(120, 110);  // on the handle, a tenth in
  // The pointer is now at 0.5 of the track and holds the handle 0.1 from its start, so the handle
  // starts at 0.4 and the value is 0.4 / 0.8 = 0.5. Without the grab offset the handle would jump
  // on the press.
  s.events->Move(200, 110);
  s.Frame();
  EXPECT_NEAR(s.bar->value(), 0.5f, 1e-5) << "(0.5 - 0.1) / (1 - 0.2)";
  EXPECT_NEAR(s.handle->anchorMin().x, 0.4f, 1e-5);
  EXPECT_NEAR(s.handle->anchorMax().x, 0.6f, 1e-5);
  s.events->Move(500, 110);
  s.events->Release(500, 110);
  s.Frame();
  EXPECT_FLOAT_EQ(s.bar->value(), 1);
  // One change comes from each frame's movement; the press and the release add none.
  ASSERT_EQ(s.changes.size(), 2u);
}

TEST(ScrollbarInput, PressOnTheTrackPagesAndStepsSnap) {
  ScrollbarScene s;
  // The click is at 0.9 of the track, beyond the handle's end at 0.2, so it moves the value by one
  // page and does not jump to the pointer.
  s.events->Click(280, 110);
  s.Frame();
  EXPECT_NEAR(s.bar->value(), 0.2f, 1e-5) << "one handle length towards the pointer";
  // Five steps allow 0, 0.25, 0.5, 0.75 and 1. The current 0.2 snaps to 0.25 right away, and later
  // 0.6 goes to the nearer 0.5.
  s.bar->SetNumberOfSteps(5);
  EXPECT_FLOAT_EQ(s.bar->value(), 0.25f);
  s.bar->SetValue(0.6f);
  EXPECT_FLOAT_EQ(s.bar->value(), 0.5f);
  s.bar->SetDirection(SlideDirection::RightToLeft);
  // At value 0.5 the handle is in the middle, from 0.4 to 0.6, so reversing the direction leaves
  // it in place.
  EXPECT_NEAR(s.handle->anchorMin().x, 0.4f, 1e-5);
  EXPECT_THROW(s.bar->SetValue(NAN), ArgumentOutOfRangeError);
  EXPECT_THROW(s.bar->SetNumberOfSteps(-1), ArgumentOutOfRangeError);
}

struct DropdownScene : UIScene {
  Dropdown* dropdown = nullptr;
  Text* caption = nullptr;
  std::vector<int> changes;
  // Passing false leaves out the template, which the test for opening without one relies on.
  explicit DropdownScene(bool withTemplate = true) {
    SceneObject* o = UIScene::Target("dd", root(), 100, 500, 200, 40, ProbeKind::None);
    dropdown = o->AddComponent<Dropdown>();
    caption = Stretched("Label", o->transform())->AddComponent<Text>();
    dropdown->SetCaptionText(caption);
    if (withTemplate) {
      SceneObject* templ = SceneObject::CreateWith<RectTransform>("Template", &o->transform());
      RectTransform& trt = RectOf(templ);
      // The template hangs from the dropdown's bottom edge at y 500 and reaches down 150. Its rows
      // are 30 high and anchored to the top of their content.
      trt.SetAnchorMin({0, 0});
      trt.SetAnchorMax({1, 0});
      trt.SetPivot({0.5f, 1});
      trt.SetSizeDelta({0, 150});
      templ->AddComponent<Image>();
      SceneObject* content = SceneObject::CreateWith<RectTransform>("Content", &templ->transform());
      RectTransform& crt = RectOf(content);
      crt.SetAnchorMin({0, 1});
      crt.SetAnchorMax({1, 1});
      crt.SetPivot({0.5f, 1});
      crt.SetSizeDelta({0, 30});
      SceneObject* item = SceneObject::CreateWith<RectTransform>("Item", &content->transform());
      RectTransform& irt = RectOf(item);
      irt.SetAnchorMin({0, 1});
      irt.SetAnchorMax({1, 1});
      irt.SetPivot({0.5f, 1});
      irt.SetSizeDelta({0, 30});
      item->AddComponent<Image>();
      item->AddComponent<Toggle>();
      Text* itemLabel = Stretched("Item Label", item->transform())->AddComponent<Text>();
      itemLabel->SetRaycastTarget(false);
      // The template is only a pattern for the list, so it is hidden once its parts are in place.
      templ->SetActive(false);
      dropdown->SetTemplate(&trt);
      dropdown->SetItemText(itemLabel);
    }
    dropdown->AddOptions(std::vector<std::string>{"甲", "B", "C"});
    // The listener is added after the options, so changes holds nothing from the setup.
    dropdown->onValueChanged().AddListener([this](int v) { changes.push_back(v); });
  }
};

TEST(DropdownInput, ClickOpensTheListAndAnItemChoosesItsOption) {
  DropdownScene s;
  EXPECT_EQ(s.caption->text(), "甲");
  s.events->Click(200, 520);
  s.Frame();
  ASSERT_TRUE(s.dropdown->IsExpanded());
  std::vector<std::string> labels;
  for (Text* t : s.dropdown->list()->GetComponentsInTree<Text>()) labels.push_back(t->text());
  EXPECT_THAT(labels, ElementsAre("甲", "B", "C")) << "one row per option; the template item stays hidden";
  EXPECT_TRUE(s.dropdown->list()->GetComponentsInTree<Toggle>()[0]->isOn()) << "the current value is checked";
  s.events->Click(200, 455);  // the second row: 470..440 below the dropdown
  s.Frame();
  EXPECT_EQ(s.dropdown->value(), 1);
  EXPECT_EQ(s.caption->text(), "B");
  EXPECT_FALSE(s.dropdown->IsExpanded());
  EXPECT_THAT(s.changes, ElementsAre(1));
  // The list already counts as closed, but its objects are looked up only after one more frame, by
  // which time their destruction must be complete.
  s.Frame();
  EXPECT_EQ(SceneObject::Find("Dropdown List"), nullptr) << "the list is destroyed";
  EXPECT_EQ(SceneObject::Find("Blocker"), nullptr);
}

TEST(DropdownInput, BlockerClosesWithoutChangingAndValueIsClamped) {
  DropdownScene s;
  s.events->Click(200, 520);
  s.Frame();
  ASSERT_TRUE(s.dropdown->IsExpanded());
  // This point is far from both the dropdown and its list, so the click falls on the blocker
  // behind them.
  s.events->Click(1000, 100);
  s.Frame();
  EXPECT_FALSE(s.dropdown->IsExpanded());
  EXPECT_EQ(s.dropdown->value(), 0);
  s.dropdown->SetValue(7);
  EXPECT_EQ(s.dropdown->value(), 2);
  s.dropdown->SetValue(-3);
  EXPECT_EQ(s.dropdown->value(), 0);
  // Three options allow values 0 to 2, so 7 becomes 2 and -3 becomes 0. Closing through the
  // blocker adds no entry.
  EXPECT_THAT(s.changes, ElementsAre(2, 0));
  s.dropdown->ClearOptions();
  EXPECT_EQ(s.caption->text(), "");
}

TEST(DropdownInput, WithoutTemplateOpeningLogsAndDoesNothing) {
  DropdownScene s(false);
  LogCapture errors;
  s.events->Click(200, 520);
  s.Frame();
  EXPECT_FALSE(s.dropdown->IsExpanded());
  // Exactly one message is expected, and it names the object so that the faulty setup can be
  // found.
  EXPECT_THAT(errors.lines, ElementsAre("Dropdown on 'dd': no template is set"));
}

struct InputScene : UIScene {
  InputField* field = nullptr;
  Text* label = nullptr;
  Text* placeholder = nullptr;
  std::vector<std::string> journal;
  // All three events go into one journal, so the tests can also check their order relative to each
  // other.
  InputScene() {
    SceneObject* o = UIScene::Target("field", root(), 100, 300, 300, 40, ProbeKind::None);
    field = o->AddComponent<InputField>();
    label = Stretched("Text", o->transform())->AddComponent<Text>();
    placeholder = Stretched("Placeholder", o->transform())->AddComponent<Text>();
    field->SetTextComponent(label);
    field->SetPlaceholder(placeholder);
    field->onValueChanged().AddListener([this](const std::string& t) { journal.push_back("changed " + t); });
    field->onEndEdit().AddListener([this](const std::string& t) { journal.push_back("end " + t); });
    field->onSubmit().AddListener([this](const std::string& t) { journal.push_back("submit " + t); });
  }
};

TEST(InputFieldInput, TypingEditsAtTheCaretWithinTheLimit) {
  InputScene s;
  s.events->Text("ignored");  // nothing is selected
  s.events->Click(200, 320);
  // The newline is dropped and the whole text makes one change, "héllo". Backspace leaves "héll",
  // and "A" typed at the start gives "Ahéll" with the caret at 1. The right key moves it to 2,
  // past the h, where delete removes the é and leaves the caret in place.
  s.events->Text("héllo\n");
  s.events->Key("backspace");
  s.events->Key("home");
  s.events->Text("A");
  s.events->Key("right");
  s.events->Key("delete");
  s.Frame();
  EXPECT_TRUE(s.field->isFocused());
  EXPECT_EQ(s.field->text(), "Ahll");
  EXPECT_EQ(s.label->text(), "Ahll");
  EXPECT_EQ(s.field->caretPosition(), 2);
  EXPECT_FALSE(s.placeholder->IsEnabled());
  EXPECT_THAT(s.journal, ElementsAre("changed héllo", "changed héll", "changed Ahéll", "changed Ahll"));
  s.journal.clear();
  s.field->SetCharacterLimit(6);
  s.events->Key("end");
  // Four characters are in, so only two of the three typed ones fit within six.
  s.events->Text("xyz");
  s.Frame();
  EXPECT_EQ(s.field->text(), "Ahllxy");
  // Lowering the limit cuts the existing text at once and reports that as a change.
  s.field->SetCharacterLimit(3);
  EXPECT_EQ(s.field->text(), "Ahl");
  EXPECT_THAT(s.journal, ElementsAre("changed Ahllxy", "changed Ahl"));
  // The byte FF cannot occur in UTF-8, so the call itself throws, before any frame.
  EXPECT_THROW(s.events->Text("\xff"), FormatError);
}

TEST(InputFieldInput, SurrogatePairsAreOneCharacterForCaretAndLimit) {
  InputScene s;
  s.field->SetCharacterLimit(3);
  s.events->Click(200, 320);
  // Caret and limit count UTF-16 units: the letter takes one and each emoji two, so 1 + 2 = 3
  // reaches the limit. The second emoji is left out whole, never split.
  s.events->Text("a😀😀");
  s.Frame();
  EXPECT_EQ(s.field->text(), "a😀") << "the second pair does not fit in the one unit left";
  EXPECT_EQ(s.field->caretPosition(), 3);
  // One key press crosses both units of the pair, from 3 to 1; backspace below likewise removes
  // the pair as a whole.
  s.events->Key("left");
  s.Frame();
  EXPECT_EQ(s.field->caretPosition(), 1);
  s.events->Key("end");
  s.events->Key("backspace");
  s.Frame();
  EXPECT_EQ(s.field->text(), "a");
  EXPECT_FALSE(s.placeholder->IsEnabled());
  s.events->Key("backspace");
  s.Frame();
  EXPECT_TRUE(s.placeholder->IsEnabled()) << "the placeholder shows while the text is empty";
}

TEST(InputFieldInput, SubmitAndDeselectEndTheEdit) {
  InputScene s;
  s.events->Click(200, 320);
  s.events->Text("hi");
  s.events->Key("submit");
  s.Frame();
  EXPECT_FALSE(s.field->isFocused());
  s.events->Text("!");
  s.Frame();
  EXPECT_EQ(s.field->text(), "hi") << "typing needs the edit to be on";
  // Submitting ended the edit but kept the field selected, so a second submit starts editing again
  // without a click.
  s.events->Key("submit");
  s.events->Text("!");
  s.events->Click(1000, 700);
  s.Frame();
  EXPECT_FALSE(s.field->isFocused());
  // Submit reports the end of the edit first and the submission after it, whereas clicking
  // elsewhere reports only the end. The "!" typed between the edits appears nowhere.
  EXPECT_THAT(s.journal, ElementsAre("changed hi", "end hi", "submit hi", "changed hi!", "end hi!"));
}

}  // namespace
