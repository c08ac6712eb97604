// The recycling scroll list and its data entries, for script code. The cell callback is the
// registered action(scene object, int, object array): it gets the cell, the data index and the
// entry's objects as a sequence (nil for an entry without data).
#include <lauxlib.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/script/Bind.h"
#include "platform/script/Delegates.h"
#include "platform/script/ValueTypes.h"
#include "platform/ui/RectOffset.h"
#include "script/bindings/Bindings.h"
#include "ui/LoopScrollView.h"
#include "ui/LoopTempInfo.h"

// Both types are handed to script by value, so changing left on a padding read from a list alters
// the script's copy, not the list.
SHELL_SCRIPT_VALUE_TYPE(LoopTempInfo, "LoopTempInfo");
SHELL_SCRIPT_VALUE_TYPE(RectOffset, "RectOffset");

// A cell's data as the callback sees it: a sequence, or nil when the entry has none.
template <>
struct LuaArg<const std::vector<Value>*> {
  // Null and empty stay distinct: null gives nil, while an empty vector is pushed as a sequence
  // with no elements. Only Push and Name exist, as this type travels from C++ to Lua.
  static void Push(lua_State* L, const std::vector<Value>* v) {
    if (v == nullptr) lua_pushnil(L);
    else LuaArg<std::vector<Value>>::Push(L, *v);
  }
  static std::string Name() { return "any[]?"; }
};

namespace {
// nil, or a sequence of LoopTempInfo.
struct LoopDataArg {
  // Without a value when script passed nil or nothing; an empty table still gives a list that is
  // present.
  std::optional<std::vector<LoopTempInfo>> infos;
};
}  // namespace

template <>
struct LuaArg<LoopDataArg> {
  // Looks only at the outer type. The elements are converted later, in Get, so a table with wrong
  // entries passes this check.
  static bool Check(lua_State* L, int i) { return lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TTABLE; }
  static LoopDataArg Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return {};
    return {LuaArg<std::vector<LoopTempInfo>>::Get(L, i)};
  }
  static std::string Name() { return "LoopTempInfo[]?"; }
};

namespace {
using CellSignature = std::function<void(SceneObject*, int, std::vector<Value>)>;

// nil is a list without a callback: its cells are made, placed and recycled all the same.
LoopScrollView::UpdateCellCallback CellCallback(lua_State* L, int i) {
  if (lua_isnoneornil(L, i)) return {};
  luaL_checktype(L, i, LUA_TFUNCTION);
  if (!script_host::DelegatesOf(L).HasAdapter(typeid(CellSignature))) {
    luaL_error(L, "bad argument #%d: no delegate adapter is registered for function(SceneObject, integer, any[])", i);
  }
  auto fn = script_host::MakeLanguageDelegate<void, SceneObject*, std::int32_t, const std::vector<Value>*>(L, i);
  return LoopScrollView::UpdateCellCallback(fn);
}

// Show(dataCount, callback, data, isInitPos), with the callback read by hand (see CellCallback).
int Show(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    // Slot 1 holds the list itself, so the four script arguments sit in slots 2 to 5.
    LoopScrollView& view = *script_host::CheckObject<LoopScrollView>(L, 1);
    const std::int32_t count = LuaArg<std::int32_t>::Get(L, 2);
    LoopScrollView::UpdateCellCallback callback = CellCallback(L, 3);
    LoopDataArg data = LuaArg<LoopDataArg>::Get(L, 4);
    // A missing or nil flag means true; script must pass false to turn it off.
    const bool initPos = lua_isnoneornil(L, 5) ? true : LuaArg<bool>::Get(L, 5);
    // The callback and the entries are moved into the list, so neither local may be used after
    // this call.
    view.Show(count, std::move(callback), std::move(data.infos), initPos);
    return 0;
  });
}

LoopTempInfo GetData(std::int32_t index, const std::optional<std::vector<Value>>& data) {
  return LoopTempInfo::GetData(index, data);
}
// The short form of GetData: the entry has an index and no data, so its data property reads as
// nil.
LoopTempInfo GetDataOnly(std::int32_t index) { return LoopTempInfo::GetData(index, std::nullopt); }
std::int32_t InfoIndex(const LoopTempInfo& i) { return i.index; }
void SetInfoIndex(LoopTempInfo& i, std::int32_t v) { i.index = v; }
// Points into the entry instead of copying its data, so the result is good only while the entry
// lives and its data is unchanged. Null becomes nil through the conversion above.
const std::vector<Value>* InfoData(const LoopTempInfo& i) { return i.data ? &*i.data : nullptr; }

// Resolves the list's handles into a new vector, so a script that changes the returned sequence
// does not disturb the list's own cells.
std::vector<SceneObject*> Cells(const LoopScrollView& v) {
  std::vector<SceneObject*> cells;
  for (const Handle<SceneObject>& h : v.GoList()) cells.push_back(h.get());
  return cells;
}
// The data index of a live cell, or -1 for an object that is not one.
std::int32_t IndexOfCell(const LoopScrollView& v, SceneObject* cell) { return v.IndexOf(cell).value_or(-1); }
// The order is left, right, top, bottom: new(1, 2, 3, 4) gives left 1, right 2, top 3 and bottom
// 4.
RectOffset NewRectOffset(int left, int right, int top, int bottom) { return RectOffset{left, right, top, bottom}; }
}  // namespace

// Reads the data argument of GetData: nil or nothing gives nullopt, and a table, even an empty
// one, gives a vector. It must come before BindLoopScrollView, where binding GetData instantiates
// it.
template <>
struct LuaArg<std::optional<std::vector<Value>>> {
  static bool Check(lua_State* L, int i) { return lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TTABLE; }
  static std::optional<std::vector<Value>> Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return std::nullopt;
    return LuaArg<std::vector<Value>>::Get(L, i);
  }
  static std::string Name() { return "any[]?"; }
};

void BindLoopScrollView() {
  ScriptBinding<RectOffset>()
      .Summary("padding on the four sides (a copy)")
      .Static<&NewRectOffset>("new")
      .Doc("a padding of the given sides", {"left", "right", "top", "bottom"})
      .Field<&RectOffset::left>("left")
      .Doc("the left padding")
      .Field<&RectOffset::right>("right")
      .Doc("the right padding")
      .Field<&RectOffset::top>("top")
      .Doc("the top padding")
      .Field<&RectOffset::bottom>("bottom")
      .Doc("the bottom padding");
  ScriptBinding<LoopTempInfo>()
      .Summary("one data entry of a recycling scroll list (a copy)")
      .Static<&GetData>("GetData")
      .Doc("an entry for the data index `index` with the objects `data` (nil for none)", {"index", "data"})
      .Static<&GetDataOnly>("GetData")
      .Doc("an entry for the data index `index` without data", {"index"})
      .Property<&InfoIndex, &SetInfoIndex>("index")
      .Doc("the data index the entry belongs to")
      .Property<&InfoData>("data")
      .Doc("the entry's objects as a sequence; nil for none");
  ScriptBinding<LoopScrollView>()
      .Summary("a scroll list that shows many entries with a few recycled cells")
      .Field<&LoopScrollView::cellSize>("cellSize")
      .Doc("the size of one cell; may be written before Show")
      .Field<&LoopScrollView::cacheCount>("cacheCount")
      .Doc("extra rows (columns) of cells kept alive, half on each side of the visible window")
      .Field<&LoopScrollView::prefabGo>("prefabGo")
      .Doc("the cell template, cloned when no recycled cell is queued")
      .Field<&LoopScrollView::rowCount>("rowCount")
      .Doc("cells per row of a vertical list; 0 or less fits as many as the width holds")
      .Field<&LoopScrollView::cellPadding>("cellPadding")
      .Doc("the gap between neighbouring cells")
      .Field<&LoopScrollView::mPadding>("mPadding")
      .Doc("the content's padding on its four sides")
      .Raw("Show", ScriptMember::Kind::Method, &Show, 4,
           {"integer", "(fun(cell: SceneObject, index: integer, data: any[]?))?", "LoopTempInfo[]?", "boolean"})
      .Doc("(re)starts the list with `dataCount` entries; each live cell goes to `updateCellCB` (isInitPos defaults to true)",
           {"dataCount", "updateCellCB", "data", "isInitPos"})
      .Method<&LoopScrollView::ResetSize>("ResetSize")
      .Doc("rebuilds the cells for `dataCount` entries as the last Show did; `isInitPos` scrolls back to the start",
           {"dataCount", "isInitPos"})
      .Method<&LoopScrollView::UpdateList>("UpdateList")
      .Doc("calls the cell callback again for every live cell")
      .Method<&Cells>("GoList")
      .Doc("the live cells, in the order they were made live (not in data order)")
      .Method<&IndexOfCell>("IndexOf")
      .Doc("the data index `cell` shows; -1 for a released cell or an object not of this list", {"cell"})
      .Property<&LoopScrollView::GetMaxCount>("MaxCount")
      .Doc("how many cells the list keeps alive at most: one window plus the cache")
      .Property<&LoopScrollView::GetStartIndex>("StartIndex")
      .Doc("the first data index at the content's current scroll position")
      .Method<&LoopScrollView::GetPosition>("GetPosition")
      .Doc("the local position of the cell for the data index `index`", {"index"})
      .Property<&LoopScrollView::GetContentSize>("ContentSize")
      .Doc("the content size the current data count needs");
}
