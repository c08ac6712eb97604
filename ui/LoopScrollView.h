#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/Delegate.h"
#include "platform/core/Handle.h"
#include "platform/core/MathTypes.h"
#include "platform/ui/RectOffset.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "ui/LoopTempInfo.h"

// A list of dataCount entries shown with a small pool of cells, on an object that carries a
// scroll rect. One horizontal row when the scroll rect scrolls horizontally, else a vertical grid
// with a fixed number of cells per row. Only the cells of the visible window, plus cacheCount / 2
// rows (or columns) on each side, exist; cells that scroll out are deactivated and queued, cells
// that scroll in come from the queue (oldest first) or are cloned from prefabGo when it is empty,
// and each is handed to the update callback with its data index and data.
//
// The number of clones never exceeds createCount + 2 * (cacheCount / 2), whatever dataCount is;
// a movement that does not change the start index costs one start-index computation.
class LoopScrollView : public Component {
  SHELL_OBJECT_TYPE(LoopScrollView)

 public:
  // (cell, data index, data of the matching entry or nullptr)
  using UpdateCellCallback = Delegate<void(SceneObject*, std::int32_t, const std::vector<Value>*)>;

  // Designer values (cellSize may also be written by script code before Show).
  Vector2 cellSize{100, 100};
  std::int32_t cacheCount = 2;
  Handle<SceneObject> prefabGo;
  std::int32_t rowCount = 0;
  Vector2 cellPadding;
  RectOffset mPadding;

  // (Re)starts the list. ArgumentOutOfRangeError when the cell pitch along an axis the layout
  // divides by is not positive, or dataCount is negative; NullReferenceError without a scroll
  // rect with a content rect on this object or without a cell template.
  void Show(std::int32_t dataCount, UpdateCellCallback updateCellCB, std::optional<std::vector<LoopTempInfo>> data,
            bool isInitPos);
  // Rebuilds the cells for a new data count with the limits of the last Show.
  void ResetSize(std::int32_t dataCount, bool isInitPos);
  // Calls the callback again for every live cell.
  void UpdateList();

  // Live cells in the order they were made live (not in data order).
  const std::vector<Handle<SceneObject>>& GoList() const { return goList; }
  // The data entries; the first entry with an index wins.
  const std::optional<std::vector<LoopTempInfo>>& mLoopDataInfos() const { return loopDataInfos_; }
  void SetmLoopDataInfos(std::optional<std::vector<LoopTempInfo>> infos);

  // Run by the scroll rect on every movement (the position itself is not used).
  void OnValueChanged(Vector2 normalizedPosition);

  // Read-only views for tools and tests.
  std::int32_t startIndex() const { return startIndex_; }
  std::int32_t maxCount() const { return maxCount_; }
  std::int32_t createCount() const { return createCount_; }
  std::int32_t dataCount() const { return dataCount_; }
  std::size_t freeCount() const { return freeGoQueue.size(); }
  // Clones made so far.
  std::uint64_t cloneCount() const { return cloneCount_; }
  // The data index a cell shows; -1 for a released cell, nothing for an object not of this list.
  std::optional<std::int32_t> IndexOf(const SceneObject* cell) const;

  std::int32_t GetMaxCount() const;
  std::int32_t GetStartIndex() const;
  Vector3 GetPosition(std::int32_t index) const;
  Vector2 GetContentSize() const;
  // Cells per row of a vertical list.
  std::int32_t CellsPerRow() const;

 protected:
  // Takes its listener off the scroll rect, which outlives it when only the list is destroyed.
  void Destroying() override;

 private:
  bool Horizontal() const;
  void CreateItem(std::int32_t index);
  void RecoverItem(SceneObject* cell);
  // Drops cells that other code destroyed.
  void PurgeDestroyed();
  const std::vector<Value>* DataFor(std::int32_t index) const;
  void CheckPitch() const;

  std::vector<Handle<SceneObject>> goList;
  std::deque<Handle<SceneObject>> freeGoQueue;
  std::unordered_map<const SceneObject*, std::int32_t> goIndexDic;
  Handle<ScrollRect> scrollRect;
  Handle<RectTransform> contentRectTra;
  Vector2 scrollRectSize;
  std::int32_t startIndex_ = 0;
  std::int32_t maxCount_ = 0;
  std::int32_t createCount_ = 0;
  std::int32_t invalidStartIndex_ = -1;
  std::int32_t dataCount_ = 0;
  UpdateCellCallback updateCellCB_;
  std::optional<std::vector<LoopTempInfo>> loopDataInfos_;
  std::unordered_map<std::int32_t, std::size_t> firstEntryOf_;  // data index -> first entry
  std::uint64_t cloneCount_ = 0;
  // The scroll rect's listener: does nothing once this list is destroyed (the scroll rect may
  // move in the frame the list is destroyed, before its destruction step takes the listener off).
  Delegate<void(Vector2)> valueChanged_;
};
