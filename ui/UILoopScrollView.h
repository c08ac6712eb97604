#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/Delegate.h"
#include "platform/core/Handle.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Value.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"

enum class ELoopScrollViewDirection { Horizontal = 0, Vertical = 1 };

// A list of item objects on an object that carries a scroll rect. Init measures the item
// template, the mask rect and the content rect and takes over the scroll rect's value-changed
// event; ShowList(n) sizes the content for n items in groups of mNumInGroup, keeps one screenful
// of items plus one (cloned from the template or taken back from the cache list) and, in a
// vertical list, stacks them from the top. Each scroll movement then shows the items that
// overlap the mask's band and hides the others; items are not moved or refilled, and no callback
// is called for them: script code fills them through the scene tree.
class UILoopScrollView : public Component {
  SHELL_OBJECT_TYPE(UILoopScrollView)

 public:
  using Callback = Delegate<void(SceneObject*, std::int32_t)>;

  // A value record: lists hold copies, so a change is written back into the list.
  struct ItemInfo {
    float AnchoredX = 0;
    float AnchoredY = 0;
    Value DataObj;
    Handle<SceneObject> GameObj;
  };

  // Designer values.
  Handle<SceneObject> mTemplateItem;  // must be active when Init runs
  Handle<RectTransform> mMaskRectTrans;
  ELoopScrollViewDirection mScrollDirection = ELoopScrollViewDirection::Horizontal;
  std::int32_t mNumInGroup = 1;
  float mBlankSpace = 0;
  bool mIsShowArrow = false;  // not read by the list
  Handle<SceneObject> mStartArrow;
  Handle<SceneObject> mEndArrow;

  virtual ~UILoopScrollView() override = default;
  // Init(callback, nullptr) through the virtual slot.
  virtual void Init(Callback callback);
  // callback is accepted and not used; clickCallback is stored and not called by the list.
  virtual void Init(Callback callback, Callback clickCallback);
  virtual void ShowList(std::int32_t totalNum);

  // Read-only views for script code, tools and tests.
  const std::optional<std::vector<ItemInfo>>& itemInfosList() const { return mItemInfosList; }
  const std::optional<std::vector<ItemInfo>>& itemInfosCacheList() const { return mItemInfosCacheList; }
  float contentWidth() const { return mContentWidth; }
  float contentHeight() const { return mContentHeight; }
  float itemWidth() const { return mItemWidth; }
  float itemHeight() const { return mItemHeight; }
  Rect panelRect() const { return mPanelRect; }
  RectTransform* maskRect() const { return mMaskRectTrans.get(); }
  SceneObject* contentObject() const { return mContentObj.get(); }
  const Callback& clickCallback() const { return mOnClickCallback; }

  // Run by the scroll rect on every movement.
  void OnScrollValueChanged(Vector2 normalizedPosition);
  void OnDragListener(Vector2 normalizedPosition);

 protected:
  // Whether an item at this anchored offset lies outside the mask's band (vertical lists).
  bool IsOutOfRange(float pos) const;
  void Destroying() override;

  Callback mOnClickCallback;
  std::optional<std::vector<ItemInfo>> mItemInfosList = std::vector<ItemInfo>{};
  Handle<ScrollRect> mScrollRect;
  std::int32_t mMaxCount = -1;
  std::int32_t mStartIndex = -1;
  std::int32_t mEndIndex = -1;
  bool mIsClearList = false;
  Rect mPanelRect;
  float mPanelWidth = 0;
  float mPanelHeight = 0;
  Handle<SceneObject> mContentObj;
  float mContentWidth = 0;
  float mContentHeight = 0;
  float mItemWidth = 0;
  float mItemHeight = 0;

 private:
  bool Vertical() const { return mScrollDirection != ELoopScrollViewDirection::Horizontal; }
  float Pitch() const { return (Vertical() ? mItemHeight : mItemWidth) + mBlankSpace; }
  void CheckAndSetAnchor(RectTransform& t) const;
  void CalcContentSizeAccordingToNum(std::int32_t totalNum);
  void InitItemDisplayList();
  void RankItemPosition();

  ItemInfo mFloatItemInfo;  // not used by the list
  std::optional<std::vector<ItemInfo>> mItemInfosCacheList = std::vector<ItemInfo>{};
  Handle<RectTransform> mContentRectTrans;
  Vector2 mPrevContentAnchoredPos;
  // The scroll rect's listeners: they do nothing once this list is destroyed (the scroll rect may
  // move in the frame the list is destroyed, before its destruction step takes them off).
  Delegate<void(Vector2)> scrollListener_;
  Delegate<void(Vector2)> dragListener_;
};
