/*
 * Shows a scrolling list with a small set of template clones that are switched on and off instead
 * of being created during scrolling. Init caches the rects and sizes that the later steps read, so
 * it has to succeed before ShowList is called. ShowList then sizes the content, fills the item
 * list and gives the items their offsets. From there the scroll rect's event drives
 * OnScrollValueChanged, which adds the content's position to the stored offsets to decide which
 * items are active. Destroying empties the shared lists and detaches the listeners.
 */
#include "ui/UILoopScrollView.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/core/HostAllocation.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& UILoopScrollView::StaticType() {
  // The static reference makes the registration run once, on the first call. The strings are the
  // names the members are registered under, so renaming a member in C++ does not change them.
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<UILoopScrollView, Component>("UILoopScrollView")
                                    .Field("mTemplateItem", &UILoopScrollView::mTemplateItem)
                                    .Field("mMaskRectTrans", &UILoopScrollView::mMaskRectTrans)
                                    .Field("mScrollDirection", &UILoopScrollView::mScrollDirection)
                                    .Field("mNumInGroup", &UILoopScrollView::mNumInGroup)
                                    .Field("mBlankSpace", &UILoopScrollView::mBlankSpace)
                                    .Field("mIsShowArrow", &UILoopScrollView::mIsShowArrow)
                                    .Field("mStartArrow", &UILoopScrollView::mStartArrow)
                                    .Field("mEndArrow", &UILoopScrollView::mEndArrow)
                                    .Method("ShowList", &UILoopScrollView::ShowList)
                                    .Done();
  return type;
}

namespace {
// The shortest text that reads back as the same float.
std::string FloatText(float value) {
  // to_chars writes no terminating zero, so the string is built from the written range. 0.1f gives
  // "0.1".
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

bool AnchorsAre(const RectTransform& t, Vector2 min, Vector2 max) { return t.anchorMin() == min && t.anchorMax() == max; }
}  // namespace

// Keeps anchors that already sit on the edge the list grows from: the top left corner, or the
// whole top edge (vertical) or left edge (horizontal). Other anchors are replaced by the stretched
// form. The offsets set later count from that edge, so item 0 lies at 0.
void UILoopScrollView::CheckAndSetAnchor(RectTransform& t) const {
  if (Vertical()) {
    if (AnchorsAre(t, {0, 1}, {0, 1}) || AnchorsAre(t, {0, 1}, {1, 1})) return;
    t.SetAnchorMin({0, 1});
    t.SetAnchorMax({1, 1});
  } else {
    if (AnchorsAre(t, {0, 1}, {0, 1}) || AnchorsAre(t, {0, 0}, {0, 1})) return;
    t.SetAnchorMin({0, 0});
    t.SetAnchorMax({0, 1});
  }
}

void UILoopScrollView::Init(Callback callback) { Init(std::move(callback), Callback()); }

void UILoopScrollView::Init(Callback, Callback clickCallback) {
  mOnClickCallback = std::move(clickCallback);
  SceneObject* templ = mTemplateItem.get();
  // A successful Init switches the template off further down. Calling Init again therefore needs
  // the template switched on first; otherwise only the click callback is replaced.
  if (templ == nullptr || !templ->activeSelf()) {
    Log::Error("模板文件为空！！！");
    return;
  }
  auto* templRect = dynamic_cast<RectTransform*>(&templ->transform());
  auto* own = dynamic_cast<RectTransform*>(&transform());
  ScrollRect* scroll = sceneObject().GetComponent<ScrollRect>();
  RectTransform* content = scroll ? scroll->content() : nullptr;
  if (templRect == nullptr || own == nullptr || content == nullptr) {
    Log::Error("UILoopScrollView on '" + sceneObject().name() +
               "' needs an item template and an object with a RectTransform and a ScrollRect with a content rect");
    return;
  }
  templ->SetActive(false);
  // With the pivot in the top left corner, an anchored position is the position of that corner,
  // which the band tests rely on.
  templRect->SetPivot({0, 1});
  CheckAndSetAnchor(*templRect);
  // Measured after the anchors are settled, because stretched anchors make a rect depend on its
  // parent.
  mItemHeight = templRect->rect().height;
  mItemWidth = templRect->rect().width;

  mPanelRect = own->rect();
  mPanelHeight = mPanelRect.height;
  mPanelWidth = mPanelRect.width;

  // A mask set by the designer wins, then a living child named "Viewport" that has a
  // RectTransform, then this object's own rect. The choice is stored in the field, so a later Init
  // keeps it.
  if (!mMaskRectTrans) {
    for (int i = 0; i < sceneObject().ChildCount(); ++i) {
      SceneObject* child = sceneObject().Child(i);
      if (child->IsAlive() && child->name() == "Viewport") {
        mMaskRectTrans = Handle<RectTransform>(dynamic_cast<RectTransform*>(&child->transform()));
        if (mMaskRectTrans) break;
      }
    }
    if (!mMaskRectTrans) {
      Log::Error("没有对应的遮罩舞台,使用panel的大小作为遮罩大小");
      mMaskRectTrans = Handle<RectTransform>(own);
    }
  }

  mContentObj = Handle<SceneObject>(&content->sceneObject());
  mContentRectTrans = Handle<RectTransform>(content);
  mContentWidth = content->rect().width;
  mContentHeight = content->rect().height;
  content->SetPivot({0, 1});
  CheckAndSetAnchor(*content);

  mScrollRect = Handle<ScrollRect>(scroll);
  // Created once and kept, since Destroying needs the same delegates to take them off again.
  if (!scrollListener_) {
    const Handle<UILoopScrollView> self(this);
    scrollListener_ = [self](Vector2 position) {
      if (UILoopScrollView* list = self.get()) list->OnScrollValueChanged(position);
    };
    dragListener_ = [self](Vector2 position) {
      if (UILoopScrollView* list = self.get()) list->OnDragListener(position);
    };
  }
  // This also drops listeners added by other code, which must therefore subscribe after Init. It
  // keeps a repeated Init from registering the two delegates twice.
  scroll->onValueChanged().RemoveAllListeners();
  scroll->onValueChanged().AddListener(scrollListener_);
  scroll->onValueChanged().AddListener(dragListener_);
}

void UILoopScrollView::ShowList(std::int32_t totalNum) {
  mStartIndex = -1;
  mEndIndex = -1;
  CalcContentSizeAccordingToNum(totalNum);
  InitItemDisplayList();
  RankItemPosition();
}

void UILoopScrollView::CalcContentSizeAccordingToNum(std::int32_t totalNum) {
  RectTransform* content = mContentRectTrans.get();
  if (content == nullptr) return;
  // A group size below one would divide by zero (or flip the sign): one item per group then.
  const float perGroup = static_cast<float>(std::max(mNumInGroup, 1));
  // Seven items in groups of 3 give ceil(2.33) = 3 groups. With an item height of 100 and a gap of
  // 10, the vertical content is 330 high, including a gap after the last group.
  const float groups = std::ceil(static_cast<float>(totalNum) / perGroup);
  const Vector2 current = content->anchoredPosition();
  if (Vertical()) {
    mContentHeight = (mBlankSpace + mItemHeight) * groups;
    mContentWidth = content->sizeDelta().x;
    // The rect is never smaller than the panel, while mContentHeight keeps the unpadded length
    // that OnScrollValueChanged uses as its limit.
    content->SetSizeDelta({mContentWidth, std::max(mContentHeight, mPanelRect.height)});
    // Each ShowList returns to the start of the list. The remembered position is reset with it, so
    // the next movement is measured from there.
    content->SetAnchoredPosition({current.x, 0});
    mPrevContentAnchoredPos = {current.x, 0};
  } else {
    mContentWidth = (mBlankSpace + mItemWidth) * groups;
    mContentHeight = content->sizeDelta().y;
    content->SetSizeDelta({std::max(mContentWidth, mPanelRect.width), mContentHeight});
    content->SetAnchoredPosition({0, current.y});
    mPrevContentAnchoredPos = {0, current.y};
  }
}

void UILoopScrollView::InitItemDisplayList() {
  const RectTransform* mask = mMaskRectTrans.get();
  const float extent = mask == nullptr ? 0 : (Vertical() ? mask->rect().height : mask->rect().width);
  const float pitch = Pitch();
  // Written as a negated comparison so that a NaN pitch is rejected as well as zero and negative
  // ones, before the division below.
  if (!(pitch > 0) || !std::isfinite(pitch) || !std::isfinite(extent)) {
    Log::Error("UILoopScrollView on '" + sceneObject().name() + "': the item size plus the gap must be positive");
    return;
  }
  // In double and capped: a float count past the integer range would not convert.
  const double cells = std::ceil(static_cast<double>(extent) / static_cast<double>(pitch));
  const auto n = static_cast<std::size_t>(std::clamp(cells, 0.0, 1e15));
  // Destroying resets both lists together, so this test also covers the cache list dereferenced
  // below.
  if (!mItemInfosList) {
    Log::Error("展示列表异常！！！");
    return;
  }
  std::vector<ItemInfo>& shown = *mItemInfosList;
  std::vector<ItemInfo>& cache = *mItemInfosCacheList;
  // One item more than the mask holds, for the moment when the first and last are both partly
  // visible. A mask height of 450 and a pitch of 110 give ceil(4.09) = 5, so 6 items.
  const std::size_t want = n + 1;
  if (shown.size() == want) return;
  if (shown.size() > want) {
    // Surplus records leave from the end and keep their object handles, so a later call that needs
    // more items can reuse them instead of cloning.
    while (shown.size() > want) {
      cache.push_back(shown.back());
      shown.pop_back();
    }
    return;
  }
  SceneObject* templ = mTemplateItem.get();
  RectTransform* content = mContentRectTrans.get();
  const std::size_t c = shown.size();
  // The mask's extent decides the count: checked before any item is made.
  HostAllocation::Check(HostAllocation::Bytes(static_cast<std::int64_t>(std::min<std::size_t>(want - c, INT64_MAX)),
                                              HostAllocation::kCloneBytes),
                        "UILoopScrollView's items");
  for (std::size_t j = 0; j + c < want; ++j) {
    // Cached records are used up first. The template and content are needed only once the cache is
    // empty, and records added before a failure stay in the list.
    if (!cache.empty()) {
      shown.push_back(cache.front());
      cache.erase(cache.begin());
      continue;
    }
    if (templ == nullptr || content == nullptr) {
      Log::Error("模板文件为空！！！");
      return;
    }
    SceneObject* clone = templ->Clone(nullptr);
    clone->SetName(std::to_string(j));
    if (auto* rt = dynamic_cast<RectTransform*>(&clone->transform())) {
      rt->SetParent(content, false);
    } else {
      clone->transform().SetParent(content, false);
    }
    // The offsets are placeholders until RankItemPosition runs.
    shown.push_back({0, 0, Value(), Handle<SceneObject>(clone)});
  }
}

void UILoopScrollView::RankItemPosition() {
  if (!mItemInfosList || !Vertical()) return;
  const float pitch = Pitch();
  std::vector<ItemInfo>& shown = *mItemInfosList;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    ItemInfo info = shown[i];
    // Offsets go down from the top edge and are therefore negative: with a pitch of 110 the items
    // lie at 0, -110, -220. A record whose object is gone still takes its place, so the others do
    // not shift.
    const float y = -static_cast<float>(i) * pitch;
    if (SceneObject* item = info.GameObj.get()) {
      item->SetActive(true);
      if (auto* rt = dynamic_cast<RectTransform*>(&item->transform())) rt->SetAnchoredPosition({0, y});
    }
    info.AnchoredX = 0;
    info.AnchoredY = y;
    shown[i] = info;
  }
}

void UILoopScrollView::OnScrollValueChanged(Vector2) {
  if (!mItemInfosList || mItemInfosList->empty()) return;
  const RectTransform* content = mContentRectTrans.get();
  if (content == nullptr) return;
  // The event's argument is ignored; the content's own position is in the same units as the item
  // offsets.
  const Vector2 at = content->anchoredPosition();
  const auto maskExtent = [this](bool vertical) {
    const RectTransform* mask = mMaskRectTrans.get();
    return mask == nullptr ? 0.0f : (vertical ? mask->rect().height : mask->rect().width);
  };
  if (!Vertical()) {
    for (const ItemInfo& info : *mItemInfosList) {
      const float p = at.x + info.AnchoredX;
      if (SceneObject* item = info.GameObj.get()) item->SetActive(-maskExtent(false) <= p && p <= mItemWidth);
    }
    return;
  }
  // While the content is pulled past either end, the items keep their current active state. The
  // position is still remembered, so the next delta starts from it.
  if (at.y < 0 || at.y > mContentHeight) {
    mPrevContentAnchoredPos = at;
    return;
  }
  // The delta only selects the log text; the visibility test below works from absolute positions.
  const float delta = at.y - mPrevContentAnchoredPos.y;
  mPrevContentAnchoredPos = at;
  if (-0.01f < delta && delta < 0.01f) {
    Log::Error("ignore delta:" + FloatText(delta));
  } else if (delta > 0) {
    Log::Error("向上：" + FloatText(delta));
  } else {
    Log::Error("向下：" + FloatText(delta));
  }
  const float band = maskExtent(true);
  for (const ItemInfo& info : *mItemInfosList) {
    const float p = at.y + info.AnchoredY;
    // p is the item's top edge relative to the mask's top. With a mask of 450 and items 100 high,
    // item 0 is shown at scroll 60 (p = 60) and hidden at 120. Item 5 at -550 is hidden at 60 (p =
    // -490) and shown at 110 (p = -440).
    if (SceneObject* item = info.GameObj.get()) item->SetActive(-band <= p && p <= mItemHeight);
  }
}

void UILoopScrollView::OnDragListener(Vector2) {}

bool UILoopScrollView::IsOutOfRange(float pos) const {
  if (!Vertical()) return false;
  const RectTransform* content = mContentRectTrans.get();
  const RectTransform* mask = mMaskRectTrans.get();
  if (content == nullptr) return false;
  const float y = content->anchoredPosition().y;
  const float band = mask == nullptr ? 0.0f : mask->rect().height;
  // The strict comparisons mirror the inclusive ones in OnScrollValueChanged, so an item exactly
  // on a limit counts as inside in both.
  return y + pos > mItemHeight || y + pos < -band;
}

// Once the lists are reset, the methods that walk them return at their own checks.
void UILoopScrollView::Destroying() {
  if (mItemInfosList) mItemInfosList->clear();
  if (mItemInfosCacheList) mItemInfosCacheList->clear();
  mItemInfosList.reset();
  mItemInfosCacheList.reset();
  // The scroll rect may outlive the list: its later movements must not call into a freed list.
  if (ScrollRect* scroll = mScrollRect.get(); scroll != nullptr && scrollListener_) {
    // Only this list's two delegates are removed, so listeners that others added after Init stay
    // attached.
    scroll->onValueChanged().RemoveListener(scrollListener_);
    scroll->onValueChanged().RemoveListener(dragListener_);
  }
}
