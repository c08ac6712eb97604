// The anchored loop scroll view and its item link, for script code. Init takes the registered
// action(scene object, int).
#include <functional>
#include <vector>

#include "platform/script/Bind.h"
#include "platform/script/Delegates.h"
#include "script/bindings/Bindings.h"
#include "ui/UILoopItem.h"
#include "ui/UILoopScrollView.h"

// Must carry the same name as the ScriptEnum call in BindUILoopScrollView.
SHELL_SCRIPT_ENUM(ELoopScrollViewDirection, "ELoopScrollViewDirection");
// Scripts handle ItemInfo as a value and not as a link into the view, so a record they keep
// doesn't follow later changes in the list.
SHELL_SCRIPT_VALUE_TYPE(UILoopScrollView::ItemInfo, "UILoopScrollViewItemInfo");

namespace {
using Item = std::function<void(SceneObject*, int)>;
// Turns a script function into the view's callback type, passing the std::int32_t index on as int.
// `f` is captured by copy because the view keeps the callback after the argument it came from is
// gone.
UILoopScrollView::Callback Wrap(const Item& f) {
  return UILoopScrollView::Callback([f](SceneObject* o, std::int32_t i) { f(o, i); });
}
// One of two functions registered as Init; the number of arguments chooses between them.
void Init(UILoopScrollView& v, const Item& callback) { v.Init(Wrap(callback)); }
// Wraps each function separately, item callback first and click callback second. Both have the
// same type, so swapping them would still compile.
void InitWithClick(UILoopScrollView& v, const Item& callback, const Item& click) { v.Init(Wrap(callback), Wrap(click)); }
std::vector<UILoopScrollView::ItemInfo> Items(const UILoopScrollView& v) {
  // The view has no list until ShowList has run. The empty vector stands in for it, so a script
  // can loop over the result without a nil check.
  return v.itemInfosList().value_or(std::vector<UILoopScrollView::ItemInfo>{});
}
// The getters for ItemInfo have no setters beside them: a script gets a copy, and writing to that
// wouldn't move the item.
float AnchoredX(const UILoopScrollView::ItemInfo& i) { return i.AnchoredX; }
float AnchoredY(const UILoopScrollView::ItemInfo& i) { return i.AnchoredY; }
Value DataObj(const UILoopScrollView::ItemInfo& i) { return i.DataObj; }
// The record holds a handle, so even a copy kept for a long time gives nil, and not a dangling
// pointer, once the object is destroyed.
SceneObject* GameObj(const UILoopScrollView::ItemInfo& i) { return i.GameObj.get(); }
Object* ObjInfo(const UILoopItem& i) { return i.ObjInfo(); }
// Takes any engine object, but only a reference to it: the link reads as nil once the object is
// destroyed elsewhere.
void SetObjInfo(UILoopItem& i, Object* o) { i.SetObjInfo(o); }
}  // namespace

// A script goes through the view in a fixed order: set the template, mask, direction and spacing
// fields, call Init to measure them, then ShowList with the item count. Changing the template
// after Init leaves itemWidth and itemHeight at the old measure.
void BindUILoopScrollView() {
  ScriptEnum<ELoopScrollViewDirection>("ELoopScrollViewDirection")
      .Value("Horizontal", ELoopScrollViewDirection::Horizontal)
      .Value("Vertical", ELoopScrollViewDirection::Vertical);
  ScriptBinding<UILoopScrollView::ItemInfo>()
      .Summary("one item's place and objects (a copy)")
      .Property<&AnchoredX>("AnchoredX")
      .Doc("the item's anchored x offset in the content")
      .Property<&AnchoredY>("AnchoredY")
      .Doc("the item's anchored y offset in the content")
      .Property<&DataObj>("DataObj")
      .Doc("the data script code attached to the item, if any")
      .Property<&GameObj>("GameObj")
      .Doc("the item's object; nil once it is destroyed");
  // The size properties are read-only results: the item sizes come from Init and the content sizes
  // from ShowList. An mNumInGroup of 0 or -2 counts as 1, which gives a single line of items.
  ScriptBinding<UILoopScrollView>()
      .Summary("a list of item objects placed along the view, shown while they overlap the mask")
      .Field<&UILoopScrollView::mTemplateItem>("mTemplateItem")
      .Doc("the item template, cloned for new items; it must be active when Init runs")
      .Field<&UILoopScrollView::mMaskRectTrans>("mMaskRectTrans")
      .Doc("the rect whose band decides which items are shown")
      .Field<&UILoopScrollView::mScrollDirection>("mScrollDirection")
      .Doc("whether the list runs horizontally or vertically")
      .Field<&UILoopScrollView::mNumInGroup>("mNumInGroup")
      .Doc("items per row (column) of the list; below 1 counts as 1")
      .Field<&UILoopScrollView::mBlankSpace>("mBlankSpace")
      .Doc("the gap between neighbouring groups, in content units")
      .Field<&UILoopScrollView::mIsShowArrow>("mIsShowArrow")
      .Doc("whether arrows are wanted; the list itself does not read it")
      .Field<&UILoopScrollView::mStartArrow>("mStartArrow")
      .Doc("the arrow object at the start of the list")
      .Field<&UILoopScrollView::mEndArrow>("mEndArrow")
      .Doc("the arrow object at the end of the list")
      .Method<&Init>("Init")
      .Doc("measures the template, mask and content and follows the scroll; `callback` is not called", {"callback"})
      .Method<&InitWithClick>("Init")
      .Doc("as Init(callback), and keeps `clickCallback`, which the list itself never calls", {"callback", "clickCallback"})
      .Method<&UILoopScrollView::ShowList>("ShowList")
      .Doc("sizes the content for `totalNum` items and shows those overlapping the mask", {"totalNum"})
      .Method<&Items>("ItemInfos")
      .Doc("copies of the records of the items the list keeps (a screenful plus one); empty before ShowList")
      .Property<&UILoopScrollView::contentWidth>("contentWidth")
      .Doc("the content width the last ShowList worked out")
      .Property<&UILoopScrollView::contentHeight>("contentHeight")
      .Doc("the content height the last ShowList worked out")
      .Property<&UILoopScrollView::itemWidth>("itemWidth")
      .Doc("the template's width, measured by Init")
      .Property<&UILoopScrollView::itemHeight>("itemHeight")
      .Doc("the template's height, measured by Init");
  // ChildLoopItem is bound straight to its field, while objInfo goes through the two wrappers
  // above, which call the item's accessor methods.
  ScriptBinding<UILoopItem>()
      .Summary("a loop list item's link to a child item and to any engine object")
      .Field<&UILoopItem::ChildLoopItem>("ChildLoopItem")
      .Doc("the linked child item, if any")
      .Property<&ObjInfo, &SetObjInfo>("objInfo")
      .Doc("any engine object script code keeps on the item; nil once it is destroyed");
}
