/*
 * Checks a scroll list that keeps about one mask's worth of item objects and switches them on and
 * off as the content moves. Each list test builds a small scene with a panel, scroll rect, content
 * and item template. It then calls Init to prepare these parts, ShowList to size the content and
 * stack the items, and moves the content to drive the scroll handler. Results are read from the
 * item objects, the list's measurements and the captured log lines, so text and order of the log
 * are part of what is checked. The last test covers the item component alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/ScrollRect.h"
#include "tests/support/ControlTestSupport.h"
#include "ui/UILoopItem.h"
#include "ui/UILoopScrollView.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Exposes the protected range check and records which Init overload ran.
class ProbeLoopView : public UILoopScrollView {
 public:
  std::vector<std::string> inits;
  using UILoopScrollView::Init;
  // The label is chosen before the callbacks are moved on, because clickCallback can't be relied
  // on to hold its target after std::move.
  void Init(Callback callback, Callback clickCallback) override {
    inits.push_back(clickCallback ? "two, with click" : "two");
    UILoopScrollView::Init(std::move(callback), std::move(clickCallback));
  }
  bool OutOfRange(float pos) const { return IsOutOfRange(pos); }
  // What a call right after the clean-up finds (the object is freed once the step returns).
  static inline bool listsAfterCleanUp = true;
  // Off by default, so that the teardown of other tests neither logs the extra ShowList message
  // nor writes the static flag.
  bool probeOnDestroy = false;

 protected:
  // The base clean-up must run first, as the probes below are meant to meet a list that has
  // already let go of its state. The flag starts out true, so reading false later also proves that
  // this code ran.
  void Destroying() override {
    UILoopScrollView::Destroying();
    if (!probeOnDestroy) return;
    listsAfterCleanUp = itemInfosList().has_value() || itemInfosCacheList().has_value();
    OnScrollValueChanged({});
    ShowList(3);
  }
};

// A 400x500 panel with a scroll rect, a "Viewport" child as the mask and a content rect, and an
// item template 90 high inside the content; items are 10 apart.
struct PanelScene : UIScene {
  SceneObject* panel = nullptr;
  ScrollRect* scroll = nullptr;
  // Stays null when the scene is built without a viewport.
  RectTransform* viewport = nullptr;
  RectTransform* content = nullptr;
  SceneObject* templ = nullptr;
  ProbeLoopView* view = nullptr;
  LogCapture errors;

  // Leaves Init to the test, so a test can still change the scene or add listeners beforehand.
  explicit PanelScene(ELoopScrollViewDirection direction = ELoopScrollViewDirection::Vertical, bool withViewport = true) {
    panel = UIScene::Box("panel", root(), 100, 100, 400, 500);
    scroll = panel->AddComponent<ScrollRect>();
    // Lets the content rest beyond its ends, as it does in the scroll steps at -20 and 4100.
    scroll->SetMovementType(ScrollMovementType::Unrestricted);
    SceneObject* holder = panel;
    if (withViewport) {
      SceneObject* vp = Stretched("Viewport", panel->transform());
      viewport = &RectOf(vp);
      holder = vp;
    }
    content = &RectOf(SceneObject::CreateWith<RectTransform>("Content", &holder->transform()));
    content->SetSizeDelta({400, 500});
    scroll->SetContent(content);
    // The template lives inside the content, so child counts there are the items plus one: 6 items
    // give 7.
    templ = SceneObject::CreateWith<RectTransform>("Item", &content->transform());
    RectOf(templ).SetSizeDelta({300, 90});
    templ->AddComponent<Image>();
    templ->AddComponent<UILoopItem>();
    view = panel->AddComponent<ProbeLoopView>();
    view->mTemplateItem = Handle<SceneObject>(templ);
    view->mScrollDirection = direction;
    // Makes the vertical step from item to item 90 + 10 = 100, and the horizontal one 300 + 10 =
    // 310.
    view->mBlankSpace = 10;
  }
  // Follows the list's own order, not the order of children in the content. The list must exist,
  // since the optional is dereferenced without a check.
  std::vector<SceneObject*> Items() const {
    std::vector<SceneObject*> out;
    for (const auto& info : *view->itemInfosList()) out.push_back(info.GameObj.get());
    return out;
  }
  std::vector<bool> Shown() const {
    std::vector<bool> out;
    for (SceneObject* item : Items()) out.push_back(item->activeSelf());
    return out;
  }
  // Calls the handler directly, so no frame is needed. The empty argument does no harm: the
  // handler works from the content's position, which is why a move to 150 is logged as 150.
  void ScrollTo(float y) {
    content->SetAnchoredPosition({content->anchoredPosition().x, y});
    view->OnScrollValueChanged({});
  }
};

TEST(UILoopScrollViewInit, MeasuresAndPreparesTheTemplateMaskAndContent) {
  PanelScene s;
  int stale = 0;
  s.scroll->onValueChanged().AddListener([&](Vector2) { ++stale; });
  s.view->Init(UILoopScrollView::Callback());
  EXPECT_THAT(s.view->inits, ElementsAre("two")) << "the one-argument form goes through the virtual slot";
  EXPECT_FALSE(s.templ->activeSelf());
  EXPECT_EQ(RectOf(s.templ).pivot(), (Vector2{0, 1}));
  // Both anchors lie on the top edge and span the full width, so an item's y counts down from the
  // top of the content.
  EXPECT_EQ(RectOf(s.templ).anchorMin(), (Vector2{0, 1}));
  EXPECT_EQ(RectOf(s.templ).anchorMax(), (Vector2{1, 1}));
  EXPECT_FLOAT_EQ(s.view->itemHeight(), 90);
  EXPECT_EQ(s.view->maskRect(), s.viewport) << "the child named Viewport";
  EXPECT_EQ(s.view->panelRect().height, 500);
  EXPECT_EQ(s.view->contentObject(), &s.content->sceneObject());
  EXPECT_EQ(s.content->pivot(), (Vector2{0, 1}));
  EXPECT_EQ(s.scroll->onValueChanged().GetRuntimeListenerCount(), 2) << "its own two listeners replace the others";
  EXPECT_THAT(s.errors.lines, IsEmpty());

  s.view->Init(UILoopScrollView::Callback(), [](SceneObject*, std::int32_t) {});
  EXPECT_THAT(s.errors.Take(), ElementsAre("模板文件为空！！！")) << "the template is inactive now";
  EXPECT_TRUE(static_cast<bool>(s.view->clickCallback())) << "stored before the check";
}

TEST(UILoopScrollViewInit, WithoutMaskOrViewportThePanelIsTheMask) {
  PanelScene s(ELoopScrollViewDirection::Vertical, false);
  s.view->Init(UILoopScrollView::Callback());
  EXPECT_THAT(s.errors.Take(), ElementsAre("没有对应的遮罩舞台,使用panel的大小作为遮罩大小"));
  EXPECT_EQ(s.view->maskRect(), &RectOf(s.panel));
  // An empty handle gives the same message as a template that is inactive.
  s.view->mTemplateItem = Handle<SceneObject>();
  s.view->Init(UILoopScrollView::Callback());
  EXPECT_THAT(s.errors.Take(), ElementsAre("模板文件为空！！！"));
}

TEST(UILoopScrollViewShow, OneScreenfulPlusOneStackedFromTheTop) {
  PanelScene s;
  s.view->Init(UILoopScrollView::Callback());
  s.view->mNumInGroup = 2;
  // Grouping only changes the content height: 40 / 2 = 20 groups of 100. The number of item
  // objects still follows from the mask, and they are stacked one per step.
  s.view->ShowList(40);
  EXPECT_FLOAT_EQ(s.view->contentHeight(), 2000) << "20 groups of 100";
  EXPECT_FLOAT_EQ(s.content->sizeDelta().y, 2000);
  ASSERT_EQ(s.Items().size(), 6u) << "ceil(500 / 100) + 1";
  for (std::size_t i = 0; i < 6; ++i) {
    SceneObject* item = s.Items()[i];
    EXPECT_EQ(item->name(), std::to_string(i));
    EXPECT_EQ(item->transform().Parent(), s.content);
    EXPECT_TRUE(item->activeSelf());
    EXPECT_EQ(RectOf(item).anchoredPosition(), (Vector2{0, -100.0f * static_cast<float>(i)}));
    EXPECT_FLOAT_EQ((*s.view->itemInfosList())[i].AnchoredY, -100.0f * static_cast<float>(i));
    EXPECT_NE(item->GetComponent<UILoopItem>(), nullptr) << "a clone of the template";
  }
  const std::vector<SceneObject*> first = s.Items();
  // Moves away from the top first; otherwise the check for a return to 0 would pass without any
  // reset.
  s.ScrollTo(30);
  s.view->ShowList(40);
  EXPECT_EQ(s.Items(), first) << "nothing cloned, the same items re-stacked";
  EXPECT_EQ(s.content->anchoredPosition().y, 0) << "back at the top";
  EXPECT_EQ(s.content->ChildCount(), 7);
}

TEST(UILoopScrollViewScroll, ItemsOverlappingTheMaskBandAreShownAndEachStepIsLogged) {
  PanelScene s;
  s.view->Init(UILoopScrollView::Callback());
  s.view->ShowList(40);
  s.errors.Take();
  struct Step {
    float y;
    const char* log;  // nullptr: nothing logged
    std::vector<bool> shown;
  };
  // An item is shown while its y plus the content's y lies from -500 to 90. At 150 item 0 is at
  // 150 and goes, item 1 is at 50 and stays; at 590 item 5 is at exactly 90 and stays. The last
  // position is stored even when a step is ignored or out of range: 90 - 150.0078125 gives the
  // logged -60.007812, and 590 - (-20) gives 610. At -20 item 5 would be at -520, yet it stays on
  // because the step is skipped.
  const Step steps[] = {
      {150, "向上：150", {false, true, true, true, true, true}},
      {150.0078125f, "ignore delta:0.0078125", {false, true, true, true, true, true}},
      {90, "向下：-60.007812",  // the shortest text that reads back as the float
      {true, true, true, true, true, true}},
      {-20, nullptr, {true, true, true, true, true, true}},
      {590, "向上：610", {false, false, false, false, false, true}},
      {4100, nullptr, {false, false, false, false, false, true}},
  };
  // The steps share one scene and depend on their order, as each logged delta is taken from the
  // position before it.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.y);
    s.ScrollTo(step.y);
    if (step.log != nullptr) {
      EXPECT_THAT(s.errors.Take(), ElementsAre(step.log));
    } else {
      EXPECT_THAT(s.errors.Take(), IsEmpty()) << "out of range: the items keep their state";
    }
    EXPECT_EQ(s.Shown(), step.shown);
  }
}

TEST(UILoopScrollViewScroll, DraggingTheScrollRectHidesTheItemsThatLeaveTheBand) {
  PanelScene s;
  s.scroll->SetHorizontal(false);
  // Without this the content could glide on after the release and miss the exact 150.
  s.scroll->SetInertia(false);
  s.view->Init(UILoopScrollView::Callback());
  s.view->ShowList(40);
  s.errors.Take();
  s.events->Press(300, 300);  // on an item: the drag goes up to the scroll rect
  // The first 20 pixels only start the drag. The content follows from there, so it ends at 470 -
  // 320 = 150, not 170.
  s.events->Move(300, 320);
  s.events->Move(300, 470);
  s.events->Release(300, 470);
  s.Frame();
  EXPECT_FLOAT_EQ(s.content->anchoredPosition().y, 150);
  EXPECT_THAT(s.errors.Take(), ElementsAre("向上：150"));
  EXPECT_EQ(s.Shown(), (std::vector<bool>{false, true, true, true, true, true}));
}

TEST(UILoopScrollViewScroll, NoItemsMeansEveryPositionIsOutOfRange) {
  PanelScene s;
  s.view->Init(UILoopScrollView::Callback());
  s.view->ShowList(0);
  EXPECT_FLOAT_EQ(s.view->contentHeight(), 0);
  EXPECT_FLOAT_EQ(s.content->sizeDelta().y, 500) << "the panel's height";
  s.errors.Take();
  s.ScrollTo(10);
  EXPECT_THAT(s.errors.Take(), IsEmpty());
  // Even a count of 0 makes the six items that the mask calls for, and they stay active.
  EXPECT_EQ(s.Shown(), std::vector<bool>(6, true));
}

TEST(UILoopScrollViewShow, AShrinkingMaskParksItemsAndAGrowingOneTakesThemBackInOrder) {
  PanelScene s;
  s.view->Init(UILoopScrollView::Callback());
  s.view->ShowList(40);
  const std::vector<SceneObject*> first = s.Items();
  s.viewport->SetSizeDelta({0, -250});  // 250 high
  s.view->ShowList(40);
  // ceil(250 / 100) + 1 = 4 items remain. The surplus is taken from the end, so item 5 is parked
  // before item 4.
  EXPECT_EQ(s.Items(), (std::vector<SceneObject*>{first[0], first[1], first[2], first[3]}));
  ASSERT_EQ(s.view->itemInfosCacheList()->size(), 2u);
  EXPECT_EQ((*s.view->itemInfosCacheList())[0].GameObj.get(), first[5]);
  EXPECT_TRUE(first[5]->activeSelf()) << "parked items are not touched";
  s.viewport->SetSizeDelta({0, 0});
  s.view->ShowList(40);
  // The cache is emptied from its front, first parked first back, which leaves items 5 and 4
  // swapped.
  EXPECT_EQ(s.Items(), (std::vector<SceneObject*>{first[0], first[1], first[2], first[3], first[5], first[4]}));
  EXPECT_EQ(s.content->ChildCount(), 7) << "no clone while the cache had items";
}

TEST(UILoopScrollViewScroll, HorizontalListsShowByXAndNeverReportOutOfRange) {
  PanelScene s(ELoopScrollViewDirection::Horizontal);
  s.view->Init(UILoopScrollView::Callback());
  EXPECT_EQ(RectOf(s.templ).anchorMin(), (Vector2{0, 0}));
  EXPECT_EQ(RectOf(s.templ).anchorMax(), (Vector2{0, 1}));
  s.view->ShowList(12);
  EXPECT_FLOAT_EQ(s.view->contentWidth(), 310 * 12) << "(10 + 300) per item";
  ASSERT_EQ(s.Items().size(), 3u) << "ceil(400 / 310) + 1";
  EXPECT_EQ(s.Shown(), std::vector<bool>(3, false)) << "a horizontal list leaves its items as they are";
  // The content is already at 0; what matters is the handler call, which turns on the clones that
  // were still inactive like their template.
  s.ScrollTo(0);
  EXPECT_EQ(s.Shown(), std::vector<bool>(3, true)) << "all sit at x 0, inside the band";
  s.content->SetAnchoredPosition({-401, 0});
  s.view->OnScrollValueChanged({});
  EXPECT_EQ(s.Shown(), std::vector<bool>(3, false));
  // The extremes would count as out of range in a vertical list, so they show that the check
  // depends on the direction.
  for (float pos : {-1e6f, -500.0f, 0.0f, 95.0f, 1e6f}) EXPECT_FALSE(s.view->OutOfRange(pos)) << pos;
}

TEST(UILoopScrollViewScroll, VerticalRangeCheckUsesTheItemHeightAndTheMaskBand) {
  PanelScene s;
  s.view->Init(UILoopScrollView::Callback());
  s.view->ShowList(40);
  // With the content at 100, -10 gives 90 and -600 gives -500. Both limits still belong to the
  // band, and one unit further is outside.
  s.ScrollTo(100);
  EXPECT_FALSE(s.view->OutOfRange(-10));
  EXPECT_TRUE(s.view->OutOfRange(-9)) << "100 - 9 > 90";
  EXPECT_FALSE(s.view->OutOfRange(-600));
  EXPECT_TRUE(s.view->OutOfRange(-601)) << "below the 500 band";
}

TEST(UILoopScrollViewFaults, GroupSizeBelowOneCountsAsOneAndADestroyedListLogs) {
  PanelScene s;
  s.view->Init(UILoopScrollView::Callback());
  s.view->mNumInGroup = 0;
  s.view->ShowList(7);
  EXPECT_FLOAT_EQ(s.view->contentHeight(), 700);
  s.errors.Take();
  // Collected now, because the view is gone after the frame that destroys it.
  const std::vector<SceneObject*> items = s.Items();
  s.view->probeOnDestroy = true;
  Engine::Current().Destroy(s.view);
  // Destroy takes effect during the frame, and the probes in Destroying run then.
  s.Frame();
  EXPECT_FALSE(ProbeLoopView::listsAfterCleanUp) << "both lists are dropped";
  EXPECT_THAT(s.errors.Take(), ElementsAre("展示列表异常！！！")) << "a later scroll does nothing, a later ShowList logs";
  for (SceneObject* item : items) EXPECT_TRUE(item->IsAlive()) << "the items go with the scene tree, not the list";
  LogCapture exceptions(LogType::Exception);
  // Moves the content once more, so that a listener left behind on the scroll rect would be called
  // during the next frame.
  s.content->SetAnchoredPosition({0, 300});
  s.Frame();
  EXPECT_THAT(exceptions.lines, IsEmpty()) << "the scroll rect no longer calls the list";
  EXPECT_EQ(s.scroll->onValueChanged().GetRuntimeListenerCount(), 0);
}

TEST(UILoopItemFields, HoldAChildLinkAndAnObjectReference) {
  UIScene s;
  SceneObject* a = UIScene::Box("a", s.root(), 0, 0, 10, 10);
  SceneObject* b = UIScene::Box("b", a->transform(), 0, 0, 10, 10);
  auto* item = a->AddComponent<UILoopItem>();
  item->ChildLoopItem = Handle<UILoopItem>(b->AddComponent<UILoopItem>());
  item->SetObjInfo(b);
  SceneObject* copy = a->Clone(&s.root());
  auto* copied = copy->GetComponent<UILoopItem>();
  EXPECT_EQ(copied->ChildLoopItem.get(), copy->Child(0)->GetComponent<UILoopItem>()) << "remapped into the copy";
  EXPECT_EQ(copied->ObjInfo(), copy->Child(0));
  // Destroying the referenced object makes the original's reference read as null instead of
  // dangling. The copy was checked before this, and refers to its own child.
  Engine::Current().DestroyImmediate(b);
  EXPECT_EQ(item->ObjInfo(), nullptr);
}

}  // namespace
