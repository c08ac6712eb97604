#include "ui/LoopScrollView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/core/HostAllocation.h"
#include "platform/core/Errors.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& LoopScrollView::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<LoopScrollView, Component>("LoopScrollView")
                                    .Field("cellSize", &LoopScrollView::cellSize)
                                    .Field("cacheCount", &LoopScrollView::cacheCount)
                                    .Field("prefabGo", &LoopScrollView::prefabGo)
                                    .Field("rowCount", &LoopScrollView::rowCount)
                                    .Field("cellPadding", &LoopScrollView::cellPadding)
                                    .Field("mPadding", &LoopScrollView::mPadding)
                                    .Method("UpdateList", &LoopScrollView::UpdateList)
                                    .Method("ResetSize", &LoopScrollView::ResetSize)
                                    .Done();
  return type;
}

namespace {
// floor / ceil of a layout quotient as a 32-bit integer. The pitch is checked positive before,
// so only a huge size can leave the range; it is clamped rather than converted undefined.
std::int32_t ToInt(double value) {
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  // NaN is caught first because clamping does not remove it, and converting it to an integer is
  // undefined.
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, lo, hi));
}
std::int32_t FloorDiv(float a, float b) { return ToInt(std::floor(a / b)); }
std::int32_t CeilDiv(float a, float b) { return ToInt(std::ceil(a / b)); }
// The smallest 32-bit integer has no positive counterpart, so it maps to the largest one.
std::int32_t Abs(std::int32_t v) { return v == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max() : std::abs(v); }
}  // namespace

bool LoopScrollView::Horizontal() const {
  const ScrollRect* rect = scrollRect.get();
  return rect != nullptr && rect->horizontal();
}

void LoopScrollView::CheckPitch() const {
  const float pitchX = cellSize.x + cellPadding.x;
  const float pitchY = cellSize.y + cellPadding.y;
  // A vertical list without a fixed rowCount needs the x pitch too, since CellsPerRow divides the
  // width by it.
  const bool needX = Horizontal() || rowCount <= 0;
  // The tests are negated so that NaN, which fails the comparison, is rejected along with zero and
  // negative pitches.
  if ((needX && !(pitchX > 0 && std::isfinite(pitchX))) || (!Horizontal() && !(pitchY > 0 && std::isfinite(pitchY)))) {
    throw ArgumentOutOfRangeError("LoopScrollView on '" + sceneObject().name() +
                                  "': cellSize plus cellPadding must be positive along the axes the list lays out");
  }
}

std::int32_t LoopScrollView::CellsPerRow() const {
  if (rowCount > 0) return rowCount;
  const float pitchX = cellSize.x + cellPadding.x;
  // A width of 320 with 10 of padding on each side and a pitch of 100 gives 3 cells. The minimum
  // of 1 keeps the divisions by this result in GetPosition and GetContentSize valid.
  return std::max(Abs(FloorDiv(scrollRectSize.x - static_cast<float>(mPadding.left) - static_cast<float>(mPadding.right), pitchX)), 1);
}

std::int32_t LoopScrollView::GetMaxCount() const {
  const float pitchX = cellSize.x + cellPadding.x;
  const float pitchY = cellSize.y + cellPadding.y;
  std::int64_t count = 0;
  if (Horizontal()) {
    count = static_cast<std::int64_t>(cacheCount) +
            Abs(CeilDiv(scrollRectSize.x - static_cast<float>(mPadding.left) - static_cast<float>(mPadding.right), pitchX));
  } else {
    // A height of 450 at a pitch of 100 rounds up to 5 rows, a cacheCount of 2 makes 7, and 3
    // cells per row give 21.
    count = static_cast<std::int64_t>(CellsPerRow()) * (static_cast<std::int64_t>(cacheCount) + Abs(CeilDiv(scrollRectSize.y, pitchY)));
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, std::numeric_limits<std::int32_t>::max()));
}

Vector2 LoopScrollView::GetContentSize() const {
  const RectTransform* content = contentRectTra.get();
  const Vector2 current = content ? content->sizeDelta() : Vector2{};
  const auto n = static_cast<float>(dataCount_);
  if (Horizontal()) return {cellPadding.x * (n - 1) + cellSize.x * n, current.y};
  // A part-filled row counts in full: 10 entries at 3 per row need 4 rows, so cells of 100 with
  // gaps of 10 take 430 plus the top and bottom padding.
  const float rows = std::ceil(n / static_cast<float>(CellsPerRow()));
  return {current.x, cellSize.y * rows + cellPadding.y * (rows - 1) + static_cast<float>(mPadding.top) +
                         static_cast<float>(mPadding.bottom)};
}

std::int32_t LoopScrollView::GetStartIndex() const {
  const RectTransform* content = contentRectTra.get();
  if (content == nullptr) return 0;
  const Vector2 at = content->anchoredPosition();
  // Scrolling forward moves the content left, so x is negated: -250 at a pitch of 100 gives index
  // 2.
  if (Horizontal()) return FloorDiv(-at.x, cellSize.x + cellPadding.x);
  // This is the first index of the row at the top edge: a y of 250, no top padding, a pitch of 100
  // and 3 per row give 2 * 3 = 6. A y of -50 gives -3, which OnValueChanged treats as 0.
  const std::int64_t start = static_cast<std::int64_t>(CellsPerRow()) *
                             FloorDiv(at.y - static_cast<float>(mPadding.top), cellSize.y + cellPadding.y);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(start, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

Vector3 LoopScrollView::GetPosition(std::int32_t index) const {
  const float pitchX = cellSize.x + cellPadding.x;
  const float pitchY = cellSize.y + cellPadding.y;
  if (Horizontal()) return {pitchX * static_cast<float>(index), 0, 0};
  const std::int32_t perRow = CellsPerRow();
  const std::int32_t row = index / perRow;
  const std::int32_t column = index - row * perRow;
  // With 3 per row and a pitch of 110, index 7 lies in row 2, column 1, at x 110 and y -220 before
  // padding. Rows go down, so y is negative.
  return {pitchX * static_cast<float>(column) + static_cast<float>(mPadding.left),
          -(pitchY * static_cast<float>(row)) - static_cast<float>(mPadding.top), 0};
}

void LoopScrollView::SetmLoopDataInfos(std::optional<std::vector<LoopTempInfo>> infos) {
  loopDataInfos_ = std::move(infos);
  firstEntryOf_.clear();
  if (!loopDataInfos_) return;
  // emplace leaves an existing key alone: entries with indices 4, 7, 4 map 4 to position 0 and 7
  // to position 1.
  for (std::size_t i = 0; i < loopDataInfos_->size(); ++i) firstEntryOf_.emplace((*loopDataInfos_)[i].index, i);
}

// Returns nullptr without a data list, without an entry for the index, or when the entry has no
// data. Any other result points into loopDataInfos_ and is valid only until that is replaced.
const std::vector<Value>* LoopScrollView::DataFor(std::int32_t index) const {
  if (!loopDataInfos_) return nullptr;
  const auto it = firstEntryOf_.find(index);
  if (it == firstEntryOf_.end()) return nullptr;
  const auto& data = (*loopDataInfos_)[it->second].data;
  return data ? &*data : nullptr;
}

std::optional<std::int32_t> LoopScrollView::IndexOf(const SceneObject* cell) const {
  const auto it = goIndexDic.find(cell);
  if (it == goIndexDic.end()) return std::nullopt;
  return it->second;
}

void LoopScrollView::Show(std::int32_t dataCount, UpdateCellCallback updateCellCB,
                          std::optional<std::vector<LoopTempInfo>> data, bool isInitPos) {
  SceneObject* prefab = prefabGo.get();
  if (prefab == nullptr) throw NullReferenceError("LoopScrollView on '" + sceneObject().name() + "' has no cell template");
  ScrollRect* rect = sceneObject().GetComponent<ScrollRect>();
  if (rect == nullptr || rect->content() == nullptr) {
    throw NullReferenceError("LoopScrollView on '" + sceneObject().name() + "' needs a ScrollRect with a content rect");
  }
  if (dataCount < 0) throw ArgumentOutOfRangeError("LoopScrollView: dataCount must not be negative");
  // Stored before CheckPitch, which learns the scroll direction through this handle.
  scrollRect = Handle<ScrollRect>(rect);
  CheckPitch();

  if (prefab->activeSelf()) prefab->SetActive(false);
  dataCount_ = dataCount;
  updateCellCB_ = std::move(updateCellCB);
  SetmLoopDataInfos(std::move(data));
  invalidStartIndex_ = -1;
  contentRectTra = Handle<RectTransform>(rect->content());
  const auto* own = dynamic_cast<const RectTransform*>(&rect->transform());
  scrollRectSize = own ? own->sizeDelta() : Vector2{};
  startIndex_ = 0;
  // Uses scrollRectSize, so it follows the measurement above. ResetSize does not compute it again,
  // so a new view size counts from the next Show.
  maxCount_ = GetMaxCount();
  createCount_ = 0;
  RectTransform& content = *contentRectTra;
  if (Horizontal()) {
    // The content is pinned to the edge where the list starts, so its anchored position measures
    // the scroll distance that GetStartIndex reads.
    content.SetAnchorMin({0, 0});
    content.SetAnchorMax({0, 1});
  } else {
    content.SetAnchorMin({0, 1});
    content.SetAnchorMax({1, 1});
  }
  if (!valueChanged_) {
    valueChanged_ = [self = Handle<LoopScrollView>(this)](Vector2 position) {
      if (LoopScrollView* list = self.get()) list->OnValueChanged(position);
    };
  }
  // Removes listeners added by other code as well, and keeps a repeated Show from adding this one
  // twice.
  rect->onValueChanged().RemoveAllListeners();
  rect->onValueChanged().AddListener(valueChanged_);
  ResetSize(dataCount, isInitPos);
}

void LoopScrollView::ResetSize(std::int32_t dataCount, bool isInitPos) {
  if (dataCount < 0) throw ArgumentOutOfRangeError("LoopScrollView: dataCount must not be negative");
  RectTransform* content = contentRectTra.get();
  if (content == nullptr) throw NullReferenceError("LoopScrollView: ResetSize before Show, or the content is gone");
  dataCount_ = dataCount;
  const Vector2 size = GetContentSize();
  if (Horizontal()) {
    content->SetSizeWithCurrentAnchors(RectAxis::Horizontal, size.x);
  } else {
    content->SetSizeWithCurrentAnchors(RectAxis::Vertical, size.y);
  }
  PurgeDestroyed();
  for (std::size_t i = goList.size(); i-- > 0;) RecoverItem(goList[i].get());
  createCount_ = std::min(dataCount_, maxCount_);
  HostAllocation::Check(HostAllocation::Bytes(createCount_, HostAllocation::kCloneBytes), "LoopScrollView's cells");
  for (std::int32_t i = 0; i < createCount_; ++i) CreateItem(i);
  startIndex_ = -1;
  if (isInitPos) content->SetAnchoredPosition({0, 0});
  OnValueChanged({});
}

void LoopScrollView::OnValueChanged(Vector2) {
  if (!contentRectTra) return;
  const std::int32_t s = GetStartIndex();
  if (s == startIndex_) return;
  startIndex_ = s;
  PurgeDestroyed();
  const std::int64_t a = std::max(s, 0);
  const std::int64_t last = a + createCount_ - 1;
  // Releasing comes before creating, so the cells freed here can serve the new indices instead of
  // fresh clones.
  for (std::size_t i = goList.size(); i-- > 0;) {
    SceneObject* cell = goList[i].get();
    const auto it = goIndexDic.find(cell);
    const std::int64_t shown = it == goIndexDic.end() ? -1 : it->second;
    if (shown < a || shown > last) RecoverItem(cell);
  }
  // h counts cells, not rows. With createCount_ 21, cacheCount 2 and a at 6, the loop above keeps
  // 6 to 26 and this one fills 5 to 27, as far as the data reaches.
  const std::int64_t h = cacheCount / 2;
  for (std::int64_t i = a - h; i < a + h + createCount_; ++i) {
    if (i >= dataCount_) break;
    if (i < 0) continue;
    const bool live = std::any_of(goList.begin(), goList.end(), [&](const Handle<SceneObject>& c) {
      const auto it = goIndexDic.find(c.get());
      return it != goIndexDic.end() && it->second == i;
    });
    if (!live) CreateItem(static_cast<std::int32_t>(i));
  }
}

void LoopScrollView::CreateItem(std::int32_t index) {
  RectTransform* content = contentRectTra.get();
  if (content == nullptr) return;
  SceneObject* cell = nullptr;
  // Cells destroyed by other code leave the queue without being reused.
  while (!freeGoQueue.empty() && cell == nullptr) {
    cell = freeGoQueue.front().get();
    freeGoQueue.pop_front();
  }
  RectTransform* rt = nullptr;
  if (cell == nullptr) {
    SceneObject* prefab = prefabGo.get();
    if (prefab == nullptr) throw NullReferenceError("LoopScrollView on '" + sceneObject().name() + "': the cell template is gone");
    cell = prefab->Clone(content);
    ++cloneCount_;
    cell->SetActive(true);
    goIndexDic[cell] = index;
    // Cloned straight under the content: the placement is set below either way.
    rt = dynamic_cast<RectTransform*>(&cell->transform());
    cell->transform().SetLocalScale(Vector3::One());
    if (rt != nullptr) {
      // Top-left pivot and anchors make the offsets of GetPosition count from the content's
      // top-left corner. Reused cells had this done when they were cloned.
      rt->SetPivot({0, 1});
      rt->SetAnchorMin({0, 1});
      rt->SetAnchorMax({0, 1});
    }
  } else {
    goIndexDic[cell] = index;
    cell->SetActive(true);
    rt = dynamic_cast<RectTransform*>(&cell->transform());
  }
  if (rt != nullptr) rt->SetSizeDelta(cellSize);
  goList.emplace_back(cell);
  if (rt != nullptr) {
    rt->PlaceAt(GetPosition(index));
  } else {
    cell->transform().SetLocalPosition(GetPosition(index));
  }
  // Comes last, so the callback receives a cell that is already active, placed and listed in
  // goList.
  if (updateCellCB_) updateCellCB_(cell, index, DataFor(index));
}

void LoopScrollView::PurgeDestroyed() {
  goList.erase(std::remove_if(goList.begin(), goList.end(), [](const Handle<SceneObject>& c) { return !c; }), goList.end());
}

void LoopScrollView::RecoverItem(SceneObject* cell) {
  if (cell == nullptr) return;
  cell->SetActive(false);
  const auto it = std::find_if(goList.begin(), goList.end(), [cell](const Handle<SceneObject>& c) { return c.get() == cell; });
  if (it != goList.end()) goList.erase(it);
  freeGoQueue.emplace_back(cell);
  // The entry stays with -1 instead of being erased, so IndexOf can tell a released cell from a
  // foreign object.
  goIndexDic[cell] = invalidStartIndex_;
}

void LoopScrollView::Destroying() {
  if (ScrollRect* rect = scrollRect.get()) {
    // A first Show that fails in CheckPitch leaves scrollRect set but no listener made, hence the
    // test.
    if (valueChanged_) rect->onValueChanged().RemoveListener(valueChanged_);
  }
}

void LoopScrollView::UpdateList() {
  // Works on a copy because a callback may call ResetSize or Show, which change goList. A cell
  // released that way is still visited, with index -1 unless it was reused.
  const std::vector<Handle<SceneObject>> cells = goList;
  for (const Handle<SceneObject>& h : cells) {
    SceneObject* cell = h.get();
    if (cell == nullptr) continue;
    const auto it = goIndexDic.find(cell);
    const std::int32_t index = it == goIndexDic.end() ? invalidStartIndex_ : it->second;
    if (updateCellCB_) updateCellCB_(cell, index, DataFor(index));
  }
}
