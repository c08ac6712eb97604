/*
 * Checks how a rect gets its size and place from its anchors, pivot, anchored position and size
 * delta, and how that result reaches corners, hit tests, graphics and clones. The tests build a
 * UIScene with a 1280 x 720 canvas, attach rects below its root and mostly read the computed
 * values back straight after the setters, with no frame in between. The two reaction tests run
 * Frame first to clear the dirty marks, so that marks found afterwards come from the change under
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Text.h"
#include "tests/support/UITestSupport.h"

namespace {

// One set of layout inputs with its expected result. The rect is measured from the pivot, so its x
// and y are minus pivot times size, while bottomLeft is the same corner measured from the canvas's
// lower-left corner.
struct LayoutCase {
  const char* name;
  Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  Rect rect;            // local
  Vector2 bottomLeft;   // canvas space
};

TEST(RectTransformLayout, AnchorsPivotAndSizeDeltaGiveTheRect) {
  // Size is the anchor span times the parent size, plus sizeDelta: the margins case gives 1280 -
  // 20 = 1260 by 720 - 40 = 680. The pivot then lies anchoredPosition away from the matching point
  // between the anchors: the top bar's pivot is at (640, 720), so its lower-left corner is (640 -
  // 640, 720 - 60) = (0, 660).
  const LayoutCase cases[] = {
      {"centred point anchors", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {-50, -25, 100, 50}, {590, 335}},
      {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {30, 40}, {0, 0, 30, 40}, {10, 20}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {-630, -340, 1260, 680}, {10, 20}},
      {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 60}, {-640, -60, 1280, 60}, {0, 660}},
      {"top-right corner, offset in", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 50}, {-50, -50, 50, 50}, {1225, 665}},
      {"stretched then shifted", {0.25f, 0}, {0.75f, 1}, {0, 0}, {7, 0}, {0, -720}, {0, 0, 640, 0}, {327, 0}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    UIScene s;
    SceneObject* o = SceneObject::CreateWith<RectTransform>("o", &s.root());
    // The object was created with a RectTransform, which is what makes this downcast valid.
    auto& rt = static_cast<RectTransform&>(o->transform());
    rt.SetAnchorMin(c.anchorMin);
    rt.SetAnchorMax(c.anchorMax);
    rt.SetPivot(c.pivot);
    rt.SetAnchoredPosition(c.anchoredPosition);
    rt.SetSizeDelta(c.sizeDelta);
    EXPECT_EQ(rt.rect(), c.rect);
    const auto corners = rt.GetWorldCorners();
    EXPECT_NEAR(corners[0].x, c.bottomLeft.x, 1e-3);
    EXPECT_NEAR(corners[0].y, c.bottomLeft.y, 1e-3);
    // Nothing is scaled or rotated here, so the local width and height are also the distances
    // between corners on the canvas.
    EXPECT_NEAR(corners[2].x, c.bottomLeft.x + c.rect.width, 1e-3) << "top-right corner";
    EXPECT_NEAR(corners[2].y, c.bottomLeft.y + c.rect.height, 1e-3);
    EXPECT_NEAR(corners[1].y, corners[2].y, 1e-3) << "corners run bottom-left, top-left, top-right, bottom-right";
  }
}

TEST(RectTransformLayout, CanvasRootCoversItsResolutionAndNestedRectsFollowIt) {
  UIScene s;
  EXPECT_EQ(s.root().rect(), (Rect{-640, -360, 1280, 720}));
  EXPECT_EQ(s.root().GetWorldCorners()[0], (Vector3{0, 0, 0}));

  SceneObject* panel = SceneObject::CreateWith<RectTransform>("panel", &s.root());
  auto& p = static_cast<RectTransform&>(panel->transform());
  p.SetAnchorMin({0, 0});
  p.SetAnchorMax({1, 1});
  p.SetSizeDelta({-100, -100});  // 50 px margin all round
  SceneObject* half = SceneObject::CreateWith<RectTransform>("half", &p);
  auto& h = static_cast<RectTransform&>(half->transform());
  h.SetAnchorMin({0.5f, 0});
  h.SetAnchorMax({1, 1});
  h.SetSizeDelta({0, 0});
  // The panel spans (50, 50) to (1230, 670), which is 1180 x 620. The child takes its right half:
  // 590 wide, from x 640 to 1230.
  EXPECT_EQ(h.rect().size(), (Vector2{590, 620}));
  EXPECT_NEAR(h.GetWorldCorners()[0].x, 640, 1e-3);
  EXPECT_NEAR(h.GetWorldCorners()[2].x, 1230, 1e-3);
  EXPECT_NEAR(h.GetWorldCorners()[2].y, 670, 1e-3);

  // Only the canvas changes, yet the grandchild must follow without a frame: the panel becomes 700
  // x 500 and its right half 350 wide, ending at 50 + 700 = 750.
  s.canvas->SetReferenceResolution({800, 600});
  EXPECT_EQ(h.rect().size(), (Vector2{350, 500}));
  EXPECT_NEAR(h.GetWorldCorners()[2].x, 750, 1e-3);
  // The plain transform's position mirrors the layout.
  EXPECT_NEAR(half->transform().Position().x, h.LocalToWorld({0, 0, 0}).x, 1e-3);
  EXPECT_NEAR(half->transform().Position().y, h.LocalToWorld({0, 0, 0}).y, 1e-3);
}

TEST(RectTransformLayout, SetSizeWithCurrentAnchorsKeepsTheAnchors) {
  UIScene s;
  SceneObject* o = SceneObject::CreateWith<RectTransform>("o", &s.root());
  auto& rt = static_cast<RectTransform&>(o->transform());
  rt.SetAnchorMin({0, 0});
  rt.SetAnchorMax({0.5f, 1});
  rt.SetSizeWithCurrentAnchors(RectAxis::Horizontal, 100);
  rt.SetSizeWithCurrentAnchors(RectAxis::Vertical, 700);
  EXPECT_EQ(rt.rect().size(), (Vector2{100, 700}));
  // The anchors span 640 x 720, so the requested size needs a delta of 100 - 640 = -540 and 700 -
  // 720 = -20.
  EXPECT_EQ(rt.sizeDelta(), (Vector2{-540, -20}));
  EXPECT_EQ(rt.anchorMax(), (Vector2{0.5f, 1}));
}

TEST(RectTransformPointTest, ScreenPointsFollowScaleAndRotation) {
  UIScene s;
  SceneObject* o = UIScene::Box("o", s.root(), 100, 100, 200, 100);
  auto& rt = static_cast<RectTransform&>(o->transform());
  EXPECT_TRUE(rt.ContainsScreenPoint({100, 100})) << "edges are inside";
  EXPECT_TRUE(rt.ContainsScreenPoint({299, 199}));
  EXPECT_FALSE(rt.ContainsScreenPoint({301, 150}));

  rt.SetLocalScale({0.5f, 0.5f, 1});  // about the pivot (bottom-left): now 100 x 50
  // The scaled rect ends at x 200 and y 150, so this point is just inside and the next one just
  // outside.
  EXPECT_TRUE(rt.ContainsScreenPoint({199, 149}));
  EXPECT_FALSE(rt.ContainsScreenPoint({201, 120}));

  rt.SetLocalScale({1, 1, 1});
  rt.SetLocalRotation(Quaternion::Euler(0, 0, 90));  // the rect now extends left of x=100, upwards
  // A quarter turn about (100, 100) puts the rect at x 0 to 100 and y 100 to 300.
  EXPECT_TRUE(rt.ContainsScreenPoint({50, 250}));
  EXPECT_FALSE(rt.ContainsScreenPoint({150, 150}));

  rt.SetLocalRotation(Quaternion::Identity());
  // A zero scale on one axis cannot be inverted, so WorldToLocal has no answer and returns an
  // empty optional, even for the pivot point itself.
  rt.SetLocalScale({0, 1, 1});
  EXPECT_FALSE(rt.ContainsScreenPoint({100, 100})) << "a collapsed rect contains nothing";
  EXPECT_FALSE(rt.WorldToLocal({100, 100}).has_value());
}

TEST(RectTransformErrors, NonFiniteLayoutValuesAndBadResolutionsAreRefused) {
  UIScene s;
  SceneObject* o = SceneObject::CreateWith<RectTransform>("o", &s.root());
  auto& rt = static_cast<RectTransform&>(o->transform());
  EXPECT_THROW(rt.SetAnchorMin({NAN, 0}), ArgumentOutOfRangeError);
  EXPECT_THROW(rt.SetSizeDelta({INFINITY, 0}), ArgumentOutOfRangeError);
  EXPECT_EQ(rt.anchorMin(), (Vector2{0.5f, 0.5f})) << "a refused value changes nothing";
  // Each component must be finite, and a zero width is refused as well. Both failed calls leave
  // the starting resolution in place.
  EXPECT_THROW(s.canvas->SetReferenceResolution({0, 720}), ArgumentOutOfRangeError);
  EXPECT_THROW(s.canvas->SetReferenceResolution({1280, NAN}), ArgumentOutOfRangeError);
  EXPECT_EQ(s.canvas->referenceResolution(), (Vector2{1280, 720}));
}

TEST(RectTransformReactions, GraphicsHearOfSizeChangesButNotOfMoves) {
  UIScene s;
  SceneObject* panel = UIScene::Box("panel", s.root(), 0, 0, 400, 400);
  SceneObject* fill = SceneObject::CreateWith<RectTransform>("fill", &panel->transform());
  auto& f = static_cast<RectTransform&>(fill->transform());
  f.SetAnchorMin({0, 0});
  f.SetAnchorMax({1, 1});
  f.SetSizeDelta({0, 0});
  // This box keeps its 10 x 10 size when the panel is resized, while fill, stretched with a zero
  // delta, shrinks with it from 400 to 300 wide.
  SceneObject* fixed = UIScene::Box("fixed", panel->transform(), 0, 0, 10, 10);
  Image* stretched = fill->AddComponent<Image>();
  Image* still = fixed->AddComponent<Image>();
  s.Frame();  // rebuild clears the marks
  // Only the difference from these counts matters, as the setup may already have marked the
  // graphics.
  const auto stretchedBefore = stretched->verticesDirtyCount();
  const auto stillBefore = still->verticesDirtyCount();
  auto& p = static_cast<RectTransform&>(panel->transform());
  p.SetAnchoredPosition({50, 50});
  EXPECT_EQ(stretched->verticesDirtyCount(), stretchedBefore) << "moving does not change dimensions";
  p.SetSizeDelta({300, 400});
  EXPECT_GT(stretched->verticesDirtyCount(), stretchedBefore);
  EXPECT_TRUE(stretched->IsLayoutDirty());
  EXPECT_EQ(still->verticesDirtyCount(), stillBefore) << "fixed-size children keep their dimensions";
}

TEST(RectTransformReactions, UiReparentingKeepsScreenPositionAndTellsGraphics) {
  UIScene s;
  SceneObject* a = UIScene::Box("a", s.root(), 100, 100, 300, 300);
  SceneObject* b = UIScene::Box("b", s.root(), 600, 200, 300, 300);
  SceneObject* item = UIScene::Box("item", a->transform(), 20, 30, 50, 50);
  Image* image = item->AddComponent<Image>();
  s.Frame();
  auto& rt = static_cast<RectTransform&>(item->transform());
  const Vector3 before = rt.GetWorldCorners()[0];
  rt.SetParent(&b->transform(), true);
  EXPECT_EQ(item->Parent(), b);
  EXPECT_NEAR(rt.GetWorldCorners()[0].x, before.x, 1e-3);
  EXPECT_NEAR(rt.GetWorldCorners()[0].y, before.y, 1e-3);
  // The corner stays at (120, 130) on the canvas, which is (120 - 600, 130 - 200) from b's corner.
  EXPECT_EQ(rt.anchoredPosition(), (Vector2{-480, -70}));
  EXPECT_TRUE(image->IsLayoutDirty() && image->IsVerticesDirty() && image->IsMaterialDirty());

  // The same (-480, -70) now counts from a's corner at (100, 100), so the item jumps to (-380,
  // 30).
  rt.SetParent(&a->transform());
  EXPECT_EQ(rt.GetWorldCorners()[0], (Vector3{-380, 30, 0})) << "without keepWorldPosition the layout values stay";
}

TEST(RectTransformClone, CopiesLayoutValues) {
  UIScene s;
  SceneObject* o = UIScene::Box("o", s.root(), 12, 34, 56, 78);
  static_cast<RectTransform&>(o->transform()).SetPivot({0.25f, 0.75f});
  SceneObject* copy = o->Clone(&s.root());
  // The pointer form of dynamic_cast gives null if the clone got another transform type, so the
  // assertion can stop the test before rt is used.
  auto* rt = dynamic_cast<RectTransform*>(&copy->transform());
  ASSERT_NE(rt, nullptr) << "a clone keeps the derived transform";
  EXPECT_EQ(rt->anchoredPosition(), (Vector2{12, 34}));
  EXPECT_EQ(rt->sizeDelta(), (Vector2{56, 78}));
  EXPECT_EQ(rt->pivot(), (Vector2{0.25f, 0.75f}));
  EXPECT_EQ(TypeRegistry::Instance().Find("RectTransform"), &RectTransform::StaticType());
  const FieldInfo* field = RectTransform::StaticType().FindField("sizeDelta");
  ASSERT_NE(field, nullptr);
  // The field found by name reads its value from the object passed in, and the vector's text form
  // is x and y joined by a comma.
  EXPECT_EQ(field->get(*rt).AsString(), "56,78");
}

}  // namespace
