// The anchored loop scroll view and its item link, for script code. Init takes the registered
// action(scene object, int).
#include <functional>
#include <vector>

#include "platform/script/Bind.h"
#include "platform/script/Delegates.h"
#include "script/bindings/Bindings.h"
#include "ui/UILoopItem.h"
#include "ui/UILoopScrollView.h"

// The same script name is passed again to ScriptEnum in BindUILoopScrollView, so a rename has to
// touch both places.
SHELL_SCRIPT_ENUM(ELoopScrollViewDirection, "ELoopScrollViewDirection");
SHELL_SCRIPT_VALUE_TYPE(UILoopScrollView::ItemInfo, "UILoopScrollViewItemInfo");

namespace {
using Item = std::function<void(SceneObject*, int)>;
// Adapts a script action taking int to the view's own Callback type, whose index is std::int32_t.
// The lambda captures f by value because the view may call it long after Init has returned, when
// the reference passed in is no longer valid.
UILoopScrollView::Callback Wrap(const Item& f) {
  return UILoopScrollView::Callback([f](SceneObject* o, std::int32_t i) { f(o, i); });
}
void Init(UILoopScrollView& v, const Item& callback) { v.Init(Wrap(callback)); }
// Script sees this as a second form of Init: the first function goes to the view as its item
// callback, the second as its click callback, and both pass through Wrap.
void InitWithClick(UILoopScrollView& v, const Item& callback, const Item& click) { v.Init(Wrap(callback), Wrap(click)); }
// The view's list is optional. When it holds no value, script receives an empty list, so a loop
// over ItemInfos simply runs zero times.
std::vector<UILoopScrollView::ItemInfo> Items(const UILoopScrollView& v) {
  return v.itemInfosList().value_or(std::vector<UILoopScrollView::ItemInfo>{});
}
float AnchoredX(const UILoopScrollView::ItemInfo& i) { return i.AnchoredX; }
float AnchoredY(const UILoopScrollView::ItemInfo& i) { return i.AnchoredY; }
Value DataObj(const UILoopScrollView::ItemInfo& i) { return i.DataObj; }
// Resolves the item's handle at the moment of reading, so the result can be null even though the
// ItemInfo copy still exists.
SceneObject* GameObj(const UILoopScrollView::ItemInfo& i) { return i.GameObj.get(); }
Object* ObjInfo(const UILoopItem& i) { return i.ObjInfo(); }
void SetObjInfo(UILoopItem& i, Object* o) { i.SetObjInfo(o); }
}  // namespace

void BindUILoopScrollView() {
  ScriptEnum<ELoopScrollViewDirection>("ELoopScrollViewDirection")
      .Value("Horizontal", ELoopScrollViewDirection::Horizontal)
      .Value("Vertical", ELoopScrollViewDirection::Vertical);
  // These properties have getters only. A script can keep an ItemInfo, but it is a snapshot: call
  // ItemInfos again to see later positions.
  ScriptBinding<UILoopScrollView::ItemInfo>()
      .Summary("one item's place and objects (a copy)")
      .Property<&AnchoredX>("AnchoredX")
      .Property<&AnchoredY>("AnchoredY")
      .Property<&DataObj>("DataObj")
      .Property<&GameObj>("GameObj");
  // Init is registered twice under one name, and the number of functions passed tells the forms
  // apart. The content and item sizes have no setter here, so script can only read them.
  ScriptBinding<UILoopScrollView>()
      .Summary("a list of item objects placed along the view, shown while they overlap the mask")
      .Field<&UILoopScrollView::mTemplateItem>("mTemplateItem")
      .Field<&UILoopScrollView::mMaskRectTrans>("mMaskRectTrans")
      .Field<&UILoopScrollView::mScrollDirection>("mScrollDirection")
      .Field<&UILoopScrollView::mNumInGroup>("mNumInGroup")
      .Field<&UILoopScrollView::mBlankSpace>("mBlankSpace")
      .Field<&UILoopScrollView::mIsShowArrow>("mIsShowArrow")
      .Field<&UILoopScrollView::mStartArrow>("mStartArrow")
      .Field<&UILoopScrollView::mEndArrow>("mEndArrow")
      .Method<&Init>("Init")
      .Method<&InitWithClick>("Init")
      .Method<&UILoopScrollView::ShowList>("ShowList")
      .Method<&Items>("ItemInfos")
      .Property<&UILoopScrollView::contentWidth>("contentWidth")
      .Property<&UILoopScrollView::contentHeight>("contentHeight")
      .Property<&UILoopScrollView::itemWidth>("itemWidth")
      .Property<&UILoopScrollView::itemHeight>("itemHeight");
  ScriptBinding<UILoopItem>()
      .Summary("a loop list item's link to a child item and to any engine object")
      .Field<&UILoopItem::ChildLoopItem>("ChildLoopItem")
      .Property<&ObjInfo, &SetObjInfo>("objInfo");
}
