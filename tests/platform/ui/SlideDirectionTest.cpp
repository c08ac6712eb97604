// Sliders and scrollbars share their direction: the pointer, the keys and the anchors must agree
// on the axis and the way round for each of the four directions.
#include <gtest/gtest.h>

#include "platform/ui/Scrollbar.h"
#include "platform/ui/Slider.h"
#include "tests/support/ControlTestSupport.h"
#include "tests/support/UITestSupport.h"

namespace {

struct DirectionCase {
  SlideDirection direction;
  float pointerX, pointerY;  // three quarters of the way along the direction over a 200x200 box at (100, 100)
  const char* raiseKey;      // the key of the axis that raises the value
  const char* crossKey;      // a key of the other axis: it navigates instead
  Vector2 sliderHandle;          // a slider's handle anchors (both) at value 0.75
  Vector2 handleMin, handleMax;  // a scrollbar's handle anchors at value 0.25, size 0.2
};

const DirectionCase kCases[] = {
    {SlideDirection::LeftToRight, 250, 200, "right", "up", {0.75f, 0}, {0.2f, 0}, {0.4f, 1}},
    {SlideDirection::RightToLeft, 150, 200, "left", "down", {0.25f, 0}, {0.6f, 0}, {0.8f, 1}},
    {SlideDirection::BottomToTop, 200, 250, "up", "right", {0, 0.75f}, {0, 0.2f}, {1, 0.4f}},
    {SlideDirection::TopToBottom, 200, 150, "down", "left", {0, 0.25f}, {0, 0.6f}, {1, 0.8f}},
};

TEST(SlideDirection, SliderPointerAndKeysFollowTheDirection) {
  for (const DirectionCase& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.direction));
    UIScene s;
    SceneObject* o = UIScene::Target("slider", s.root(), 100, 100, 200, 200, ProbeKind::None);
    Slider* slider = o->AddComponent<Slider>();
    RectTransform& handle = RectOf(Stretched("handle", Stretched("handle area", o->transform())->transform()));
    handle.sceneObject().AddComponent<Image>();
    slider->SetHandleRect(&handle);
    slider->SetDirection(c.direction);

    s.events->Click(c.pointerX, c.pointerY);
    s.Frame();
    EXPECT_NEAR(slider->value(), 0.75f, 1e-5);
    EXPECT_NEAR(handle.anchorMin().x, c.sliderHandle.x, 1e-5);
    EXPECT_NEAR(handle.anchorMin().y, c.sliderHandle.y, 1e-5);

    s.events->SetSelectedObject(o);
    s.events->Key(c.raiseKey);
    s.Frame();
    EXPECT_NEAR(slider->value(), 0.85f, 1e-5);
    s.events->Key(c.crossKey);
    s.Frame();
    EXPECT_NEAR(slider->value(), 0.85f, 1e-5) << "the other axis navigates";
  }
}

TEST(SlideDirection, ScrollbarAnchorsTrackAndKeysFollowTheDirection) {
  for (const DirectionCase& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.direction));
    UIScene s;
    SceneObject* o = UIScene::Target("bar", s.root(), 100, 100, 200, 200, ProbeKind::None);
    Scrollbar* bar = o->AddComponent<Scrollbar>();
    SceneObject* h = Stretched("handle", Stretched("sliding area", o->transform())->transform());
    h->AddComponent<Image>();
    bar->SetHandleRect(&RectOf(h));
    bar->SetSize(0.2f);
    bar->SetDirection(c.direction);

    s.events->Click(c.pointerX, c.pointerY);  // on the track beyond the handle: one page on
    s.Frame();
    EXPECT_NEAR(bar->value(), 0.2f, 1e-5);
    bar->SetValue(0.25f);
    EXPECT_NEAR(RectOf(h).anchorMin().x, c.handleMin.x, 1e-5);
    EXPECT_NEAR(RectOf(h).anchorMin().y, c.handleMin.y, 1e-5);
    EXPECT_NEAR(RectOf(h).anchorMax().x, c.handleMax.x, 1e-5);
    EXPECT_NEAR(RectOf(h).anchorMax().y, c.handleMax.y, 1e-5);

    s.events->SetSelectedObject(o);
    s.events->Key(c.raiseKey);
    s.Frame();
    EXPECT_NEAR(bar->value(), 0.35f, 1e-5);
    s.events->Key(c.crossKey);
    s.Frame();
    EXPECT_NEAR(bar->value(), 0.35f, 1e-5) << "the other axis navigates";
  }
}

}  // namespace
