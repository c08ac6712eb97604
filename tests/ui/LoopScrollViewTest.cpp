/*
 * Checks a scrolling list that shows many entries with few cell objects, reusing cells that leave
 * the window for entries that come into it. ListScene builds the scroll rect, content and template
 * from a ListLayout; a test then calls Show, moves the content and compares the recorded callbacks
 * with the cells in use. With the default layout a row holds 5 cells at a pitch of 120, and the
 * core window is 35 cells plus up to one margin cell on either side. Layout fields are set before
 * Show, which works out these limits from them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "platform/ui/ScrollRect.h"
#include "tests/support/ControlTestSupport.h"
#include "ui/LoopScrollView.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// The padding is given as left, right, top, bottom. A rowCount of 0 means the cells per row follow
// from the width: 600 / (100 + 20) = 5.
struct ListLayout {
  bool horizontal = false;
  Vector2 viewSize{600, 600};
  Vector2 cellSize{100, 100};
  Vector2 cellPadding{20, 20};
  RectOffset padding;
  int rowCount = 0;
  int cacheCount = 2;
};

// A list object with a scroll rect over a content rect, and a cell template beside it.
struct ListScene : UIScene {
  SceneObject* list = nullptr;
  ScrollRect* scroll = nullptr;
  RectTransform* content = nullptr;
  SceneObject* prefab = nullptr;
  LoopScrollView* view = nullptr;
  std::vector<std::pair<int, const std::vector<Value>*>> calls;

  explicit ListScene(const ListLayout& layout = {}) {
    list = UIScene::Box("list", root(), 50, 50, layout.viewSize.x, layout.viewSize.y);
    scroll = list->AddComponent<ScrollRect>();
    scroll->SetHorizontal(layout.horizontal);
    scroll->SetVertical(!layout.horizontal);
    scroll->SetMovementType(ScrollMovementType::Unrestricted);
    SceneObject* c = SceneObject::CreateWith<RectTransform>("Content", &list->transform());
    content = &RectOf(c);
    content->SetPivot({0, 1});
    content->SetSizeDelta({0, 0});
    scroll->SetContent(content);
    // The template is 10 x 10 while cells are to be 100 x 100, so the later size check shows that
    // the list resizes its clones.
    prefab = UIScene::Box("cell", root(), 0, 0, 10, 10);
    prefab->AddComponent<Image>();
    view = list->AddComponent<LoopScrollView>();
    view->prefabGo = Handle<SceneObject>(prefab);
    view->cellSize = layout.cellSize;
    view->cellPadding = layout.cellPadding;
    view->mPadding = layout.padding;
    view->rowCount = layout.rowCount;
    view->cacheCount = layout.cacheCount;
  }
  LoopScrollView::UpdateCellCallback Recorder() {
    return [this](SceneObject*, std::int32_t index, const std::vector<Value>* data) { calls.emplace_back(index, data); };
  }
  std::vector<int> TakeIndices() {
    std::vector<int> out;
    for (const auto& c : calls) out.push_back(c.first);
    calls.clear();
    return out;
  }
  // Sorted, because GoList is in order of creation and reuse, not of index. Every listed cell must
  // have an index, since the result of IndexOf is dereferenced.
  std::vector<int> LiveIndices() const {
    std::vector<int> out;
    for (const auto& cell : view->GoList()) out.push_back(*view->IndexOf(cell.get()));
    std::sort(out.begin(), out.end());
    return out;
  }
  // Calls the handler directly, so no frame is needed. The empty argument is enough because the
  // view reads the content's position: larger values go down a vertical list, smaller ones go
  // right along a horizontal one.
  void ScrollTo(float pos) {
    content->SetAnchoredPosition(scroll->horizontal() ? Vector2{pos, 0} : Vector2{0, pos});
    view->OnValueChanged({});
  }
  static std::vector<int> Range(int from, int to) {  // [from, to)
    std::vector<int> out;
    for (int i = from; i < to; ++i) out.push_back(i);
    return out;
  }
};

TEST(LoopScrollViewLimits, CellsPerRowAndPoolLimitFollowTheLayout) {
  struct Case {
    const char* name;
    ListLayout layout;
    int cellsPerRow;  // vertical lists
    int maxCount;
  };
  ListLayout fivePerRow;
  fivePerRow.viewSize = {700, 600};
  fivePerRow.padding = {10, 10, 0, 0};
  // 90 - 20 leaves 70, less than one pitch of 120, so the division gives 0 and is raised to 1; the
  // limit is then 1 x 7.
  ListLayout narrow = fivePerRow;
  narrow.viewSize = {90, 600};
  ListLayout fixedRows = fivePerRow;
  fixedRows.rowCount = 3;
  ListLayout sideways;
  sideways.horizontal = true;
  sideways.viewSize = {700, 200};
  sideways.padding = {10, 10, 0, 0};
  const Case cases[] = {
      {"floor(680 / 120) = 5 per row; 5 x (2 + ceil(600 / 120))", fivePerRow, 5, 35},
      {"narrower than one pitch: still one per row", narrow, 1, 7},
      {"rowCount set wins over the width", fixedRows, 3, 21},
      {"horizontal: 2 + ceil(680 / 120)", sideways, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListScene s(c.layout);
    s.view->Show(0, {}, std::nullopt, true);
    if (!c.layout.horizontal) {
      EXPECT_EQ(s.view->CellsPerRow(), c.cellsPerRow);
    }
    EXPECT_EQ(s.view->maxCount(), c.maxCount);
    EXPECT_THAT(s.view->GoList(), IsEmpty());
  }
}

TEST(LoopScrollViewLimits, ContentSizeAlongTheScrollAxis) {
  {
  ListLayout vertical;
  vertical.padding = {3, 4, 5, 7};
  ListScene s(vertical);
  // With no rows the formula gives 0 x 100 + (0 - 1) x 20 + 12 = -8, and the negative height is
  // not clamped.
  s.view->Show(0, {}, std::nullopt, true);
  EXPECT_FLOAT_EQ(s.content->rect().height, 5 + 7 - 20) << "no rows: top + bottom - row gap";
  s.view->ResetSize(11, true);  // 3 rows of 5
  EXPECT_FLOAT_EQ(s.content->rect().height, 100 * 3 + 20 * 2 + 12);
  EXPECT_EQ(s.content->anchorMin(), (Vector2{0, 1}));
  EXPECT_EQ(s.content->anchorMax(), (Vector2{1, 1}));
  }
  ListLayout sideways;
  sideways.horizontal = true;
  sideways.padding = {10, 10, 0, 0};
  ListScene h(sideways);
  h.view->Show(4, {}, std::nullopt, true);
  EXPECT_FLOAT_EQ(h.content->rect().width, 20 * 3 + 100 * 4) << "no margins along a row";
  EXPECT_EQ(h.content->anchorMin(), (Vector2{0, 0}));
  EXPECT_EQ(h.content->anchorMax(), (Vector2{0, 1}));
}

TEST(LoopScrollViewShow, FillsTheWindowPlacesCellsAndHandsTheirData) {
  ListLayout layout;
  layout.viewSize = {607, 600};  // still five per row inside the left margin
  layout.padding = {7, 0, 9, 0};
  ListScene s(layout);
  std::vector<LoopTempInfo> data{LoopTempInfo::GetData(3, std::vector<Value>{Value("first")}),
                                 LoopTempInfo::GetData(3, std::vector<Value>{Value("second")}),
                                 LoopTempInfo::GetData(4, std::nullopt)};
  s.view->Show(100, s.Recorder(), data, true);
  EXPECT_FALSE(s.prefab->activeSelf()) << "the template is put away";
  EXPECT_EQ(s.view->createCount(), 35);
  EXPECT_THAT(s.TakeIndices(), ElementsAreArray(ListScene::Range(0, 36))) << "the core window, then the margin after it";
  EXPECT_EQ(s.view->cloneCount(), 36u);
  for (const auto& cell : s.view->GoList()) {
    // Entry 7, for instance, is in column 2 of row 1: x = 2 x 120 + 7 = 247 and y = -120 - 9 =
    // -129.
    const int index = *s.view->IndexOf(cell.get());
    const Vector3 at = cell->transform().LocalPosition();
    EXPECT_FLOAT_EQ(at.x, 120.0f * static_cast<float>(index % 5) + 7) << index;
    EXPECT_FLOAT_EQ(at.y, -120.0f * static_cast<float>(index / 5) - 9) << index;
    EXPECT_EQ(RectOf(cell.get()).sizeDelta(), (Vector2{100, 100}));
    EXPECT_EQ(cell->transform().Parent(), s.content);
    EXPECT_TRUE(cell->activeSelf());
  }
  s.view->UpdateList();
  ASSERT_EQ(s.calls.size(), 36u);
  const auto dataOf = [&](int index) {
    for (const auto& c : s.calls) {
      if (c.first == index) return c.second;
    }
    return static_cast<const std::vector<Value>*>(nullptr);
  };
  ASSERT_NE(dataOf(3), nullptr);
  EXPECT_EQ((*dataOf(3))[0], Value("first")) << "the first entry with the index wins";
  EXPECT_EQ(dataOf(4), nullptr) << "an entry without data";
  EXPECT_EQ(dataOf(5), nullptr) << "no entry";
}

TEST(LoopScrollViewScroll, OneRowDownReleasesTheTopRowAndReusesItsCellsFirst) {
  ListScene s;
  s.view->Show(100, s.Recorder(), std::nullopt, true);
  s.calls.clear();
  std::vector<SceneObject*> topRow;
  for (const auto& cell : s.view->GoList()) {
    if (*s.view->IndexOf(cell.get()) < 5) topRow.push_back(cell.get());
  }
  s.ScrollTo(60);
  EXPECT_THAT(s.calls, IsEmpty()) << "within one row nothing happens";
  // Row 1 is now first: the core window 5 to 39 releases cells 0 to 4, although the margin needs 4
  // again. Six indices lack a cell, 4 and 36 to 40; the five released cells take the first five
  // and one new clone takes 40, so 36 + 1 = 37.
  s.ScrollTo(121);
  EXPECT_EQ(s.view->startIndex(), 5);
  EXPECT_THAT(s.TakeIndices(), ElementsAre(4, 36, 37, 38, 39, 40));
  EXPECT_THAT(s.LiveIndices(), ElementsAreArray(ListScene::Range(4, 41)));
  EXPECT_EQ(s.view->cloneCount(), 37u) << "the five released cells served four of the six";
  // Released walking from the last cell, so the cell of index 4 is reused first.
  const auto cellOf = [&](int index) {
    for (const auto& cell : s.view->GoList()) {
      if (*s.view->IndexOf(cell.get()) == index) return cell.get();
    }
    return static_cast<SceneObject*>(nullptr);
  };
  EXPECT_EQ(cellOf(4), topRow[4]);
  EXPECT_EQ(cellOf(36), topRow[3]);
  EXPECT_EQ(cellOf(39), topRow[0]);
  EXPECT_EQ(s.view->freeCount(), 0u);
}

TEST(LoopScrollViewScroll, PullingPastTheStartKeepsTheFirstWindowAndStoresTheIndex) {
  ListScene s;
  s.view->Show(100, s.Recorder(), std::nullopt, true);
  s.calls.clear();
  // The row is floor(-130 / 120) = -2, and times 5 that gives -10. This raw value is stored, while
  // the window is built from 0. At -250 the row is -3, and -251 falls in the same row.
  s.ScrollTo(-130);
  EXPECT_EQ(s.view->startIndex(), -10);
  // The margin cell after the core window falls outside it, is released and made again.
  EXPECT_THAT(s.TakeIndices(), ElementsAre(35));
  s.ScrollTo(-250);
  EXPECT_EQ(s.view->startIndex(), -15);
  EXPECT_THAT(s.TakeIndices(), ElementsAre(35)) << "every change refreshes again";
  s.ScrollTo(-251);
  EXPECT_THAT(s.TakeIndices(), IsEmpty()) << "no change of the start index, no refresh";
  EXPECT_THAT(s.LiveIndices(), ElementsAreArray(ListScene::Range(0, 36)));
  EXPECT_EQ(s.view->cloneCount(), 36u);
}

TEST(LoopScrollViewShow, ShowingAgainReusesEveryCellInQueueOrder) {
  ListScene s;
  s.view->Show(100, s.Recorder(), std::nullopt, true);
  const std::vector<Handle<SceneObject>> before = s.view->GoList();
  s.calls.clear();
  s.view->Show(100, {}, std::nullopt, true);
  EXPECT_EQ(s.view->cloneCount(), 36u);
  ASSERT_EQ(s.view->GoList().size(), before.size());
  // Released from the last to the first, then taken oldest first.
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(s.view->GoList()[i].get(), before[before.size() - 1 - i].get()) << i;
  }
  EXPECT_THAT(s.calls, IsEmpty()) << "no callback: cells are made all the same";
  EXPECT_THAT(s.LiveIndices(), ElementsAreArray(ListScene::Range(0, 36)));
}

TEST(LoopScrollViewShow, KeepingThePositionFillsTheWindowThereAfterTheFirstCells) {
  ListScene s;
  s.view->Show(100, s.Recorder(), std::nullopt, true);
  s.ScrollTo(600);  // start index 25
  s.calls.clear();
  // Passing false keeps the content at 600. The first 35 entries are made before the position
  // counts; then those outside the core window 25 to 59 are released, and 24, 35 to 59 and 60 are
  // made.
  s.view->ResetSize(100, false);
  std::vector<int> expected = ListScene::Range(0, 35);  // the first cells, then what the window lacks
  expected.push_back(24);
  for (int i = 35; i < 61; ++i) expected.push_back(i);
  EXPECT_THAT(s.TakeIndices(), ElementsAreArray(expected));
  EXPECT_THAT(s.LiveIndices(), ElementsAreArray(ListScene::Range(24, 61)));
}

TEST(LoopScrollViewScroll, HorizontalRowScrollsByColumns) {
  ListLayout sideways;
  sideways.horizontal = true;
  sideways.viewSize = {700, 200};
  sideways.padding = {10, 10, 0, 0};
  ListScene s(sideways);
  s.view->Show(50, s.Recorder(), std::nullopt, true);
  EXPECT_THAT(s.TakeIndices(), ElementsAreArray(ListScene::Range(0, 9)));
  EXPECT_FLOAT_EQ(s.view->GoList()[3]->transform().LocalPosition().x, 360) << "no margin applied";
  // 250 / 120 floors to column 2, with one cell per column. The core window holds 8 cells, 2 to 9,
  // and the margins add 1 and 10.
  s.ScrollTo(-250);  // column 2
  EXPECT_EQ(s.view->startIndex(), 2);
  EXPECT_THAT(s.LiveIndices(), ElementsAreArray(ListScene::Range(1, 11)));
}

TEST(LoopScrollViewScroll, TheScrollRectDrivesTheListAndShowTakesOverItsEvent) {
  ListScene s;
  int stale = 0;
  s.scroll->onValueChanged().AddListener([&](Vector2) { ++stale; });
  s.view->Show(100, s.Recorder(), std::nullopt, true);
  s.calls.clear();
  s.Frame();
  // Moves the content without calling OnValueChanged, so the list can learn of it only through the
  // scroll rect's event in the next frame. 250 is row 2, which starts at entry 10.
  s.content->SetAnchoredPosition({0, 250});
  s.Frame();
  EXPECT_EQ(s.view->startIndex(), 10);
  EXPECT_FALSE(s.calls.empty());
  EXPECT_EQ(stale, 0) << "Show removed the earlier run-time listeners";
  LogCapture exceptions(LogType::Exception);
  // Destroys the component alone. The list object and its scroll rect live on, so a listener left
  // behind would be called at 900 for a view that is gone.
  Engine::Current().Destroy(s.view);
  s.Frame();
  s.content->SetAnchoredPosition({0, 900});
  s.Frame();
  EXPECT_THAT(exceptions.lines, IsEmpty()) << "a destroyed list leaves the scroll rect";
  EXPECT_EQ(s.scroll->onValueChanged().GetRuntimeListenerCount(), 0);
}

TEST(LoopScrollViewScale, AMillionEntriesScrollWithTheSameFewCells) {
  ListScene s;
  const int total = 1'000'000;
  s.view->Show(total, s.Recorder(), std::nullopt, true);
  const int h = s.view->cacheCount / 2;
  // 35 + 2 x 1 = 37 clones at most, however far the list scrolls; h is counted in cells, not rows.
  const std::uint64_t bound = static_cast<std::uint64_t>(s.view->createCount() + 2 * h);
  const float height = s.content->rect().height;
  EXPECT_FLOAT_EQ(height, 200000.0f * 120 - 20);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> anywhere(-300, height);
  std::uniform_int_distribution<int> rows(-3, 3);
  float y = 0;
  for (int step = 0; step < 3000; ++step) {
    // One step in three jumps anywhere, which can replace the whole window; the others move by up
    // to three rows, so that old and new windows overlap. The lower bound of -300 lets the walk go
    // past the start.
    y = (step % 3 == 0) ? anywhere(random) : std::max(-300.0f, y + 120.0f * static_cast<float>(rows(random)));
    s.ScrollTo(y);
    ASSERT_LE(s.view->cloneCount(), bound) << "step " << step;
    // startIndex is negative when the list is pulled past its start, so it is clamped before the
    // expected range is built; at the far end the range is cut off at total.
    const int a = std::max(s.view->startIndex(), 0);
    const int from = std::max(a - h, 0);
    const int to = std::min(a + s.view->createCount() + h, total);
    ASSERT_EQ(s.LiveIndices(), ListScene::Range(from, to)) << "step " << step << " at " << y;
  }
  s.ScrollTo(height - 600);
  for (const auto& cell : s.view->GoList()) {
    const int index = *s.view->IndexOf(cell.get());
    EXPECT_LT(index, total);
    EXPECT_FLOAT_EQ(cell->transform().LocalPosition().y, -120.0f * static_cast<float>(index / 5));
  }
  // Released cells stay children of the content, so the count includes the pool as well as the
  // cells in use.
  EXPECT_EQ(s.content->ChildCount(), static_cast<int>(s.view->cloneCount()));
}

TEST(LoopScrollViewFaults, BadLayoutAndMissingPartsAreClearErrors) {
  {
    ListScene s;
    s.view->cellSize = {0, 0};
    s.view->cellPadding = {0, 0};
    EXPECT_THROW(s.view->Show(10, {}, std::nullopt, true), ArgumentOutOfRangeError);
    EXPECT_THROW(s.view->Show(-1, {}, std::nullopt, true), ArgumentOutOfRangeError);
  }
  {
    ListScene s;
    s.view->prefabGo = Handle<SceneObject>();
    EXPECT_THROW(s.view->Show(10, {}, std::nullopt, true), NullReferenceError);
  }
  {
    ListScene s;
    s.view->Show(20, {}, std::nullopt, true);
    Engine::Current().DestroyImmediate(s.view->GoList()[0].get());
    // The start index goes from 0 to -10, and that change triggers the refresh. The window stays
    // at entries 0 to 19, since 20 are fewer than the 35 it could hold. LiveIndices reads each
    // listed cell, so a dead entry left in the list would not pass.
    s.ScrollTo(-130);  // a refresh over the same window
    s.view->UpdateList();
    EXPECT_THAT(s.LiveIndices(), ElementsAreArray(ListScene::Range(0, 20))) << "a destroyed cell is replaced";
  }
}

}  // namespace
