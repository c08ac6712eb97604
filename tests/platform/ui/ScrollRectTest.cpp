/*
 * Drives a scroll view with simulated presses, moves, clicks and wheel turns, and checks where its
 * content ends up. ScrollScene builds the view, its masked viewport and its content, and collects
 * the reported positions in changes. Input is sent first and takes effect by the following Frame,
 * which is also when a change of position is reported; setters such as
 * SetVerticalNormalizedPosition move the content at once. The later tests cover the mask's effect
 * on pointer hits and drawing, and the two-way link with a scrollbar.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Errors.h"
#include "platform/core/Time.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Scrollbar.h"
#include "tests/support/ControlTestSupport.h"

namespace {

// A 400x300 view at (100, 100) over a 400x1000 content hanging from the view's top edge.
struct ScrollScene : UIScene {
  SceneObject* view = nullptr;
  ScrollRect* scroll = nullptr;
  RectTransform* viewport = nullptr;
  RectTransform* content = nullptr;
  std::vector<Vector2> changes;
  // The content is anchored and pivoted at the top, so a growing anchoredPosition.y lifts it and
  // reveals lower parts. With 1000 of content in a 300 view, y runs from 0 at the top to 700 at
  // the bottom, and the normalized position is 1 - y / 700. The listener captures this, so a scene
  // must stay where it was built.
  ScrollScene() {
    view = UIScene::Target("view", root(), 100, 100, 400, 300, ProbeKind::None);
    scroll = view->AddComponent<ScrollRect>();
    SceneObject* vp = Stretched("Viewport", view->transform());
    vp->AddComponent<RectMask>();
    viewport = &RectOf(vp);
    SceneObject* c = SceneObject::CreateWith<RectTransform>("Content", &vp->transform());
    content = &RectOf(c);
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({1, 1});
    content->SetPivot({0, 1});
    content->SetSizeDelta({0, 1000});
    scroll->SetViewport(viewport);
    scroll->SetContent(content);
    scroll->SetHorizontal(false);
    scroll->onValueChanged().AddListener([this](Vector2 p) { changes.push_back(p); });
  }
  float Y() const { return content->anchoredPosition().y; }
  // Press, pass the drag threshold, then move by dy more.
  void Drag(float dy, bool release = true) {
    // The first move of 20 only gets past the threshold and does not count towards the scroll:
    // Drag(100) ends at pointer y 320 and leaves the content at 100, not 120.
    events->Press(300, 200);
    events->Move(300, 220);
    events->Move(300, 220 + dy);
    if (release) events->Release(300, 220 + dy);
  }
};

TEST(ScrollRectDrag, ContentFollowsThePointerAndReportsOncePerFrame) {
  ScrollScene s;
  EXPECT_FLOAT_EQ(s.scroll->verticalNormalizedPosition(), 1) << "at the top";
  s.Drag(100, false);
  s.Frame();
  EXPECT_FLOAT_EQ(s.Y(), 100);
  EXPECT_TRUE(s.scroll->dragging());
  ASSERT_EQ(s.changes.size(), 1u);
  EXPECT_NEAR(s.changes[0].y, 1 - 100.0f / 700, 1e-5);
  s.Frame();
  EXPECT_EQ(s.changes.size(), 1u) << "no movement, no event";
  s.events->Release(300, 320);
  // Inertia is turned off before the next frame so that the released content stays at 100 instead
  // of gliding on.
  s.scroll->SetInertia(false);
  s.Frame();
  EXPECT_FLOAT_EQ(s.Y(), 100);
  s.scroll->SetVerticalNormalizedPosition(0);
  EXPECT_FLOAT_EQ(s.Y(), 700) << "the bottom of the content at the bottom of the view";
  s.Frame();
  EXPECT_EQ(s.changes.size(), 2u);
}

TEST(ScrollRectDrag, ElasticSpringsBackAndClampedNeverLeaves) {
  ScrollScene s;
  s.Drag(-200, false);
  s.Frame();
  EXPECT_LT(s.Y(), 0) << "pulled past the top with resistance";
  EXPECT_GT(s.Y(), -200);
  s.events->Release(300, 20);
  for (int i = 0; i < 50; ++i) s.Frame();
  EXPECT_NEAR(s.Y(), 0, 0.5f) << "sprung back within the elasticity time";
  s.scroll->SetMovementType(ScrollMovementType::Clamped);
  s.Drag(-200);
  s.Frame();
  EXPECT_FLOAT_EQ(s.Y(), 0);
  // The last drag ended at y 20, below the view, so the pointer has to return over it before the
  // wheel can reach the content.
  s.events->Move(300, 200);
  s.events->Scroll(0, -5000);
  s.Frame();
  EXPECT_FLOAT_EQ(s.Y(), 700) << "the wheel is clamped too";
}

TEST(ScrollRectDrag, InertiaRunsOnGameTime) {
  ScrollScene s;
  // Without limits, neither springing nor clamping can disturb the glide being measured.
  s.scroll->SetMovementType(ScrollMovementType::Unrestricted);
  s.events->Press(300, 200);
  s.events->Move(300, 220);
  // A frame after each move spreads the drag over game time, which gives the release a velocity to
  // carry on with.
  s.Frame();
  s.events->Move(300, 240);
  s.Frame();
  s.events->Release(300, 240);
  s.Frame();
  const float released = s.Y();
  ASSERT_GT(s.scroll->velocity().y, 0);
  Time::SetScale(0);
  for (int i = 0; i < 5; ++i) s.Frame();
  EXPECT_FLOAT_EQ(s.Y(), released) << "a paused clock holds the content";
  Time::SetScale(1);
  s.Frame();
  EXPECT_GT(s.Y(), released) << "it glides on";
  // The comparison with 0 is exact, so the velocity must really stop and not just become small.
  for (int i = 0; i < 500; ++i) s.Frame();
  EXPECT_EQ(s.scroll->velocity().y, 0) << "and comes to rest";
}

TEST(ScrollRectBounds, AContentSmallerThanTheViewCannotMoveAndReadsZero) {
  ScrollScene s;
  s.scroll->SetHorizontal(true);
  s.scroll->SetMovementType(ScrollMovementType::Clamped);
  s.content->SetAnchorMin({0, 1});
  s.content->SetAnchorMax({0, 1});
  // This leaves 1200 - 400 = 800 hidden horizontally and nothing vertically.
  s.content->SetSizeDelta({1200, 200});  // wider than the view, lower than it
  EXPECT_FLOAT_EQ(s.scroll->horizontalNormalizedPosition(), 0);
  EXPECT_FLOAT_EQ(s.scroll->verticalNormalizedPosition(), 0) << "nothing hidden vertically";
  s.events->Press(300, 200);
  s.events->Move(280, 200);
  // The drag goes on outside the view. After the threshold move to 280, the pointer travels -100 -
  // 280 = -380, and the 100 it rises has no effect.
  s.events->Move(-100, 300);
  s.events->Release(-100, 300);
  s.Frame();
  EXPECT_FLOAT_EQ(s.content->anchoredPosition().x, -380);
  EXPECT_FLOAT_EQ(s.Y(), 0) << "the vertical axis is pinned by the pivot";
  EXPECT_NEAR(s.scroll->horizontalNormalizedPosition(), 380.0f / 800, 1e-5);
  s.scroll->SetHorizontalNormalizedPosition(1);
  EXPECT_FLOAT_EQ(s.content->anchoredPosition().x, -800);
  EXPECT_THROW(s.scroll->SetHorizontalNormalizedPosition(INFINITY), ArgumentOutOfRangeError);
  EXPECT_THROW(s.scroll->SetElasticity(-1), ArgumentOutOfRangeError);
}

TEST(ScrollRectMask, PointerOnlyHitsInsideTheMaskAndGraphicsGetTheClip) {
  ScrollScene s;
  // A row that reaches below the view: only its visible part takes the pointer.
  SceneObject* row = UIScene::Target("row", *s.content, 0, -400, 400, 200);
  (void)row;
  // With its anchors moved to the content's top-left corner, at canvas y 400, the row's bottom
  // lies 400 lower, at 0. The view starts at y 100, so only the row's upper half shows.
  RectTransform& rrt = RectOf(row);
  rrt.SetAnchorMin({0, 1});
  rrt.SetAnchorMax({0, 1});
  s.events->Click(300, 150);  // inside the view: the row spans y 0..200 of the canvas
  s.events->Click(300, 50);   // below the view
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), ::testing::Contains("row:click"));
  // The first batch mixed both clicks, so the one below the view is repeated alone to show that it
  // never reaches the row.
  s.events->Click(300, 50);
  s.Frame();
  for (const std::string& line : UIProbe::Take()) EXPECT_NE(line, "row:click");
  auto* image = row->GetComponent<Image>();
  EXPECT_TRUE(image->clipping());
  EXPECT_EQ(image->clipRect(), (Rect{100, 100, 400, 300}));
  s.view->GetComponentInTree<RectMask>()->SetEnabled(false);
  EXPECT_FALSE(image->clipping());
}

TEST(ScrollRectBars, ScrollbarFollowsTheContentAndMovesIt) {
  ScrollScene s;
  SceneObject* b = UIScene::Target("bar", s.root(), 520, 100, 20, 300, ProbeKind::None);
  auto* bar = b->AddComponent<Scrollbar>();
  bar->SetDirection(SlideDirection::BottomToTop);
  s.scroll->SetVerticalScrollbar(bar);
  s.Frame();
  // The bar's size is the visible share of the content, 300 / 1000. Its value is the normalized
  // position, so 0.5 puts the content at 350 of 700.
  EXPECT_NEAR(bar->size(), 0.3f, 1e-5);
  EXPECT_FLOAT_EQ(bar->value(), 1);
  bar->SetValue(0.5f);
  EXPECT_FLOAT_EQ(s.Y(), 350);
}

}  // namespace
