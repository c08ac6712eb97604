/*
 * Exercises buttons, the selection and colour states they share with other controls, and sliders
 * inside a small UI scene. Pointer and key input is queued on the scene's event system and takes
 * effect when Frame() runs, while calls such as Press, HandleSubmit and SetValue act at once. The
 * two scene structs place a control on a known pixel rectangle, so a coordinate tells what is hit
 * or which value results. Effects are read back from the probe's shared journal, from local
 * counters or from the slider's list of reported values.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "tests/support/UITestSupport.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

void ExpectColor(Color actual, Color expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-4);
  EXPECT_NEAR(actual.g, expected.g, 1e-4);
  EXPECT_NEAR(actual.b, expected.b, 1e-4);
  EXPECT_NEAR(actual.a, expected.a, 1e-4);
}

// The button covers x 100 to 300 and y 100 to 150, so the tests' pointer position (150, 120) lands
// on it. The probe sits away from it at (900, 600): it is reached through a persistent listener,
// not by the pointer.
struct ButtonScene : UIScene {
  SceneObject* object = nullptr;
  Button* button = nullptr;
  UIProbe* probe = nullptr;  // a designer listener's target
  ButtonScene() {
    object = UIScene::Target("ok", root(), 100, 100, 200, 50, ProbeKind::None);
    button = object->AddComponent<Button>();
    probe = UIScene::Box("listener", root(), 900, 600, 10, 10)->AddComponent<UIProbe>();
    probe->label = "designer";
  }
};

TEST(ButtonClick, DesignerListenersRunBeforeRunTimeOnes) {
  ButtonScene s;
  // The run-time listener is added first, so the journal order checked below cannot come from the
  // order of registration.
  s.button->onClick().AddListener([] { UIProbe::Journal().push_back("run-time"); });
  s.button->onClick().AddPersistentListener(s.probe, "Count");
  s.events->Click(150, 120);
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), ElementsAre("designer:Count", "run-time"));
  s.button->HandleSubmit(*std::make_unique<BaseEventData>());
  EXPECT_THAT(UIProbe::Take(), ElementsAre("designer:Count", "run-time")) << "submit clicks too";
  s.events->Click(150, 120, PointerButton::Right);
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), IsEmpty()) << "only the left button clicks";
}

TEST(ButtonClick, RunTimeListenersAddTwiceRemoveByIdentityAndClearApart) {
  ButtonScene s;
  int count = 0;
  // Built from one callable type: the core's delegate numbers free callables per callable type,
  // so two different lambda types could share an identity.
  using Callable = std::function<void()>;
  // The actions are kept in variables because removal goes by identity, so RemoveListener needs
  // the same action that was added. Steps of 1 and 100 let one total show which listeners ran: 102
  // is 1 + 1 + 100.
  const UIAction action(Callable([&] { ++count; }));
  const UIAction other(Callable([&] { count += 100; }));
  UIEvent<>& onClick = s.button->onClick();
  onClick.AddPersistentListener(s.probe, "Count");
  onClick.AddListener(action);
  onClick.AddListener(action);
  onClick.AddListener(other);
  s.button->Press();
  EXPECT_EQ(count, 102) << "added twice, called twice";
  // One removal takes away one of the two registrations, so the next press adds 1 + 100 and moves
  // the count from 102 to 203.
  EXPECT_TRUE(onClick.RemoveListener(action));
  s.button->Press();
  EXPECT_EQ(count, 203);
  EXPECT_FALSE(onClick.RemoveListener(UIAction(Callable([] {})))) << "another callable is another identity";
  onClick.RemoveAllListeners();
  s.button->Press();
  EXPECT_EQ(count, 203);
  EXPECT_EQ(onClick.GetPersistentEventCount(), 1) << "designer listeners stay";
  EXPECT_EQ(s.probe->calls, 3);
  EXPECT_THROW(onClick.AddListener(UIAction()), std::invalid_argument);
}

TEST(ButtonClick, NotInteractableOrInactiveButtonsDoNotClick) {
  ButtonScene s;
  int count = 0;
  s.button->onClick().AddListener([&] { ++count; });
  s.events->SetSelectedObject(s.object);
  s.button->SetInteractable(false);
  EXPECT_EQ(s.events->currentSelectedObject(), nullptr) << "turning interactable off gives up the selection";
  s.events->Click(150, 120);
  s.Frame();
  s.button->Press();
  BaseEventData submit;
  s.button->HandleSubmit(submit);
  EXPECT_EQ(count, 0);
  s.button->SetInteractable(true);
  s.button->SetEnabled(false);
  s.button->Press();
  EXPECT_EQ(count, 0);
  s.button->SetEnabled(true);
  s.events->Click(150, 120);
  s.Frame();
  EXPECT_EQ(count, 1);
  EXPECT_EQ(s.events->currentSelectedObject(), s.object) << "a press selects the button";
  s.events->Key("submit");
  s.Frame();
  EXPECT_EQ(count, 2);
}

TEST(SelectableStates, PointerAndSelectionFadeTheTargetGraphic) {
  ButtonScene s;
  ColorBlock colors;
  colors.normalColor = {1, 1, 1, 1};
  colors.highlightedColor = {1, 0, 0, 1};
  colors.pressedColor = {0, 1, 0, 1};
  colors.selectedColor = {0, 0, 1, 1};
  colors.disabledColor = {0.5f, 0.5f, 0.5f, 0.5f};
  colors.fadeDuration = 0.1f;
  s.button->SetColors(colors);
  Graphic* target = s.button->targetGraphic();
  ASSERT_EQ(target, s.object->GetComponent<Image>()) << "the graphic on the same object by default";
  s.Frame();
  // Six frames of 0.02 s are 0.12 s: when the first is spent on taking queued input, the other
  // five still cover the 0.1 s fade.
  const auto settle = [&] {
    for (int i = 0; i < 6; ++i) s.Frame();
  };

  Time::SetScale(0);  // UI fades run on unscaled time
  s.events->Move(150, 120);
  s.Frame();
  EXPECT_EQ(s.button->currentSelectionState(), SelectionState::Highlighted);
  // The frame that takes the move starts the fade but still shows the normal colour. The two
  // frames after it advance 0.04 s of 0.1 s, so green and blue go from 1 to 0.6.
  ExpectColor(target->rendererColor(), colors.normalColor);
  s.Frame();
  s.Frame();
  ExpectColor(target->rendererColor(), {1, 0.6f, 0.6f, 1});  // 40 % of the way
  settle();
  ExpectColor(target->rendererColor(), colors.highlightedColor);

  // The rows form one sequence: an act starts from the pointer position, press and selection that
  // the steps before it left behind, so the rows cannot be reordered or run alone.
  const struct {
    const char* step;
    std::function<void()> act;
    SelectionState state;
    Color color;
  } steps[] = {
      {"press", [&] { s.events->Press(150, 120); }, SelectionState::Pressed, colors.pressedColor},
      {"release: the press selected it", [&] { s.events->Release(150, 120); }, SelectionState::Selected, colors.selectedColor},
      {"leave: still selected", [&] { s.events->Move(700, 700); }, SelectionState::Selected, colors.selectedColor},
      {"press elsewhere: deselected", [&] { s.events->Click(700, 700); }, SelectionState::Normal, colors.normalColor},
      {"not interactable", [&] { s.button->SetInteractable(false); }, SelectionState::Disabled, colors.disabledColor},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    step.act();
    settle();
    EXPECT_EQ(s.button->currentSelectionState(), step.state);
    ExpectColor(target->rendererColor(), step.color);
  }
  EXPECT_EQ(target->color(), Color::White()) << "the image's own colour is untouched";

  colors.colorMultiplier = 2;
  colors.disabledColor = {0.25f, 0.25f, 0.25f, 0.25f};
  s.button->SetColors(colors);
  settle();
  ExpectColor(target->rendererColor(), {0.5f, 0.5f, 0.5f, 0.5f});
  colors.fadeDuration = -1;
  EXPECT_THROW(s.button->SetColors(colors), ArgumentOutOfRangeError);
}

TEST(SelectableNavigation, DirectionKeysMoveTheSelectionToTheNearestNeighbour) {
  UIScene s;
  Button* left = UIScene::Target("left", s.root(), 100, 100, 50, 50, ProbeKind::None)->AddComponent<Button>();
  Button* right = UIScene::Target("right", s.root(), 300, 100, 50, 50, ProbeKind::None)->AddComponent<Button>();
  Button* far = UIScene::Target("far", s.root(), 600, 100, 50, 50, ProbeKind::None)->AddComponent<Button>();
  Button* up = UIScene::Target("up", s.root(), 100, 400, 50, 50, ProbeKind::None)->AddComponent<Button>();
  // right and far lie in left's row at x 300 and 600, so both are candidates and the nearer one
  // wins; up lies 300 px above left.
  EXPECT_EQ(left->FindSelectableOnRight(), right);
  EXPECT_EQ(left->FindSelectableOnUp(), up);
  EXPECT_EQ(left->FindSelectableOnLeft(), nullptr);
  right->SetInteractable(false);
  EXPECT_EQ(left->FindSelectableOnRight(), far) << "non-interactable selectables are skipped";
  right->SetInteractable(true);
  s.events->SetSelectedObject(&left->sceneObject());
  s.events->Key("right");
  s.Frame();
  EXPECT_EQ(s.events->currentSelectedObject(), &right->sceneObject());
  EXPECT_TRUE(right->hasSelection());
  EXPECT_FALSE(left->hasSelection());
}

// A slider over x 100 to 300, so one pixel is 0.005 of the default 0 to 1 range. The listener that
// fills changes captures this, so the object must stay where it was constructed.
struct SliderScene : UIScene {
  Slider* slider = nullptr;
  RectTransform* fill = nullptr;
  RectTransform* handle = nullptr;
  std::vector<float> changes;
  // Anchors from (0, 0) to (1, 1) with a zero size delta make the rect match its parent. The
  // slider then moves the anchors of fill and handle within their area objects, and the rects
  // follow.
  static RectTransform* Stretched(const std::string& name, Transform& parent) {
    auto& rt = static_cast<RectTransform&>(SceneObject::CreateWith<RectTransform>(name, &parent)->transform());
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
    rt.SetSizeDelta({0, 0});
    return &rt;
  }
  SliderScene() {
    SceneObject* o = UIScene::Target("slider", root(), 100, 100, 200, 20, ProbeKind::None);
    slider = o->AddComponent<Slider>();
    fill = Stretched("fill", *Stretched("fill area", o->transform()));
    handle = Stretched("handle", *Stretched("handle area", o->transform()));
    handle->SetSizeDelta({10, 0});
    handle->sceneObject().AddComponent<Image>();
    slider->SetFillRect(fill);
    slider->SetHandleRect(handle);
    slider->onValueChanged().AddListener([this](float v) { changes.push_back(v); });
  }
};

// normalized is (value - min) / (max - min), also when max is below min: 2.5 in 10..0 is -7.5 /
// -10 = 0.75. An empty range such as 5..5 has no such quotient and is expected to give 0.
struct ClampCase {
  float min, max;
  bool whole;
  float input, expected, normalized;
};

TEST(SliderValue, ClampedRoundedAndNormalised) {
  const ClampCase cases[] = {
      {0, 1, false, 1.5f, 1, 1},    {0, 1, false, -2, 0, 0},     {0, 10, true, 3.4f, 3, 0.3f},
      {0, 10, true, 3.6f, 4, 0.4f}, {10, 0, false, 12, 10, 0},   {10, 0, false, 2.5f, 2.5f, 0.75f},
      {5, 5, false, 7, 5, 0},
  };
  for (const ClampCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << (c.whole ? " whole " : " ") << c.input);
    SliderScene s;
    // Range and rounding are set before the value, so the input meets the final limits. Setting
    // the minimum to 10 while the maximum is still 1 leaves a reversed range for a moment, which
    // the slider accepts.
    s.slider->SetMinValue(c.min);
    s.slider->SetMaxValue(c.max);
    s.slider->SetWholeNumbers(c.whole);
    s.slider->SetValue(c.input);
    EXPECT_FLOAT_EQ(s.slider->value(), c.expected);
    EXPECT_NEAR(s.slider->normalizedValue(), c.normalized, 1e-6);
  }
  SliderScene s;
  EXPECT_THROW(s.slider->SetValue(NAN), ArgumentOutOfRangeError);
  EXPECT_THROW(s.slider->SetMinValue(INFINITY), ArgumentOutOfRangeError);
}

TEST(SliderValue, ChangesAreReportedOnlyWhenTheValueChanges) {
  SliderScene s;
  s.slider->SetValue(0.5f);
  s.slider->SetValue(0.5f);
  s.slider->SetValue(2);
  s.slider->SetValue(3);
  EXPECT_THAT(s.changes, ElementsAre(0.5f, 1.0f));
  s.slider->SetValueWithoutNotify(0.2f);
  EXPECT_FLOAT_EQ(s.slider->value(), 0.2f);
  EXPECT_EQ(s.changes.size(), 2u);
  EXPECT_FLOAT_EQ(s.fill->anchorMax().x, 0.2f) << "visuals follow a silent change too";
  s.slider->SetMaxValue(0.1f);
  EXPECT_THAT(s.changes, ElementsAre(0.5f, 1.0f, 0.1f)) << "a narrower range re-clamps and reports";
  s.slider->SetMaxValue(1);
  EXPECT_EQ(s.changes.size(), 3u) << "widening keeps the value";
}

TEST(SliderVisuals, FillAndHandleAnchorsFollowTheValueAndDirection) {
  SliderScene s;
  s.slider->SetValue(0.25f);
  EXPECT_EQ(s.fill->anchorMin(), (Vector2{0, 0}));
  EXPECT_EQ(s.fill->anchorMax(), (Vector2{0.25f, 1}));
  EXPECT_EQ(s.handle->anchorMin(), (Vector2{0.25f, 0}));
  EXPECT_EQ(s.handle->anchorMax(), (Vector2{0.25f, 1}));
  EXPECT_NEAR(s.fill->GetWorldCorners()[2].x, 150, 1e-3);
  s.slider->SetDirection(SlideDirection::RightToLeft);
  EXPECT_EQ(s.fill->anchorMin(), (Vector2{0.75f, 0}));
  EXPECT_EQ(s.fill->anchorMax(), (Vector2{1, 1}));
  EXPECT_EQ(s.handle->anchorMin().x, 0.75f);
  s.slider->SetDirection(SlideDirection::BottomToTop);
  // Switching to a vertical axis must also reset the horizontal anchors, which the mirrored
  // direction had left at 0.75 to 1.
  EXPECT_EQ(s.fill->anchorMax(), (Vector2{1, 0.25f}));
  EXPECT_EQ(s.handle->anchorMin(), (Vector2{0, 0.25f}));
}

TEST(SliderDrag, PressAndDragSetTheValueAtThePointer) {
  SliderScene s;
  s.events->Press(150, 110);
  s.Frame();
  s.events->Move(154, 110);  // under the drag threshold: a slider drags at once
  s.Frame();
  s.events->Move(400, 110);
  s.events->Release(400, 110);
  s.Frame();
  // Four inputs make three changes: the press gives (150 - 100) / 200 = 0.25, the move to 154
  // gives 0.27, the move to 400 gives 1.5 clamped to 1, and the release at the same point changes
  // nothing.
  ASSERT_EQ(s.changes.size(), 3u);
  EXPECT_FLOAT_EQ(s.changes[0], 0.25f);
  EXPECT_FLOAT_EQ(s.changes[1], 0.27f);
  EXPECT_FLOAT_EQ(s.changes[2], 1.0f);

  s.slider->SetInteractable(false);
  s.events->Press(150, 110);
  s.events->Release(150, 110);
  s.Frame();
  EXPECT_FLOAT_EQ(s.slider->value(), 1.0f) << "a non-interactable slider ignores the pointer";
}

TEST(SliderKeys, AxisKeysStepTheValue) {
  SliderScene s;
  s.events->SetSelectedObject(&s.slider->sceneObject());
  s.events->Key("right");
  s.events->Key("right");
  s.events->Key("left");
  s.Frame();
  // Two steps right and one left leave one step, a tenth of the 0 to 1 range.
  EXPECT_NEAR(s.slider->value(), 0.1f, 1e-6);
  s.slider->SetMaxValue(10);
  s.slider->SetWholeNumbers(true);
  s.events->Key("right");
  s.Frame();
  EXPECT_FLOAT_EQ(s.slider->value(), 1);
  EXPECT_EQ(s.events->currentSelectedObject(), &s.slider->sceneObject()) << "up/down would navigate instead";
}

}  // namespace
