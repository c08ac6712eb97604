#pragma once
// The UI toolkit's small value types as script values (copies), and the lent vertex helper.
#include "platform/script/Borrowed.h"
#include "platform/script/LuaArg.h"
#include "platform/script/ValueTypes.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Material.h"
#include "platform/ui/SlideDirection.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/VertexHelper.h"

SHELL_SCRIPT_VALUE_TYPE(Material, "Material");
SHELL_SCRIPT_VALUE_TYPE(Rect, "Rect");
SHELL_SCRIPT_VALUE_TYPE(Vector4, "Vector4");
SHELL_SCRIPT_BORROWED_TYPE(VertexHelper, "VertexHelper");
SHELL_SCRIPT_ENUM(CanvasUpdate, "CanvasUpdate");
// Sliders and scrollbars share one direction type; script code has a table of its values under
// each widget's name, and either table's values suit both.
SHELL_SCRIPT_ENUM(SlideDirection, "ScrollbarDirection|SliderDirection");

// Cameras are not script objects: script code sees nil (the screen-space overlay) or an opaque value.
template <>
struct LuaArg<const Camera*> {
  static bool Check(lua_State* L, int i) { return lua_isnoneornil(L, i) || lua_islightuserdata(L, i); }
  static const Camera* Get(lua_State* L, int i) { return static_cast<const Camera*>(lua_touserdata(L, i)); }
  static void Push(lua_State* L, const Camera* c) {
    if (c == nullptr) lua_pushnil(L);
    else lua_pushlightuserdata(L, const_cast<Camera*>(c));
  }
  static std::string Name() { return "lightuserdata?"; }
};

void BindUiValueTypes();
