// table.move, concat, insert, remove and sort of a domain, bounded by the watchdog (a length from
// __len can be as large as 2^63 - 1 with nothing behind it) and the memory budget, with the
// standard library's results and errors.
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <climits>
#include <new>

#include "platform/script/BoundedLibraries.h"
#include "platform/script/BufferBudget.h"
#include "platform/script/StopCounter.h"

namespace script_host {
namespace {

constexpr int kRead = 1;
constexpr int kWrite = 2;
constexpr int kLength = 4;

bool HasMetafield(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  const bool has = lua_rawget(L, -2) != LUA_TNIL;
  lua_pop(L, 1);
  return has;
}

// A table, or a value whose metatable has what the function uses (__index, __newindex, __len).
void CheckTableLike(lua_State* L, int arg, int uses) {
  if (lua_type(L, arg) == LUA_TTABLE) return;
  if (lua_getmetatable(L, arg)) {
    const bool enough = (!(uses & kRead) || HasMetafield(L, "__index")) &&
                        (!(uses & kWrite) || HasMetafield(L, "__newindex")) &&
                        (!(uses & kLength) || HasMetafield(L, "__len"));
    lua_pop(L, 1);
    if (enough) return;
  }
  luaL_checktype(L, arg, LUA_TTABLE);
}

lua_Integer CheckedLength(lua_State* L, int arg, int uses) {
  CheckTableLike(L, arg, uses | kLength);
  return luaL_len(L, arg);
}

int Move(lua_State* L) {
  const lua_Integer first = luaL_checkinteger(L, 2);
  const lua_Integer last = luaL_checkinteger(L, 3);
  const lua_Integer to = luaL_checkinteger(L, 4);
  const int target = lua_isnoneornil(L, 5) ? 1 : 5;
  CheckTableLike(L, 1, kRead);
  CheckTableLike(L, target, kWrite);
  if (last >= first) {
    luaL_argcheck(L, first > 0 || last < LUA_MAXINTEGER + first, 3, "too many elements to move");
    const lua_Integer n = last - first + 1;
    luaL_argcheck(L, to <= LUA_MAXINTEGER - n + 1, 4, "destination wrap around");
    StopCounter steps(L);
    // Front to back unless the destination overlaps the source from behind in the same table.
    if (to > last || to <= first || (target != 1 && !lua_compare(L, 1, target, LUA_OPEQ))) {
      for (lua_Integer i = 0; i < n; ++i) {
        steps.Charge();
        lua_geti(L, 1, first + i);
        lua_seti(L, target, to + i);
      }
    } else {
      for (lua_Integer i = n - 1; i >= 0; --i) {
        steps.Charge();
        lua_geti(L, 1, first + i);
        lua_seti(L, target, to + i);
      }
    }
  }
  lua_pushvalue(L, target);
  return 1;
}

void AddElement(lua_State* L, luaL_Buffer& b, lua_Integer i, StopCounter& steps) {
  steps.Charge();
  lua_geti(L, 1, i);
  if (!lua_isstring(L, -1)) {
    luaL_error(L, "invalid value (%s) at index %I in table for 'concat'", luaL_typename(L, -1),
               static_cast<LUAI_UACINT>(i));
  }
  std::size_t length = 0;
  lua_tolstring(L, -1, &length);
  steps.Charge(length);
  CheckBufferGrowth(L, b, length, "table.concat");
  luaL_addvalue(&b);
}

int Concat(lua_State* L) {
  lua_Integer last = CheckedLength(L, 1, kRead);
  std::size_t separatorLength = 0;
  const char* separator = luaL_optlstring(L, 2, "", &separatorLength);
  lua_Integer i = luaL_optinteger(L, 3, 1);
  last = luaL_optinteger(L, 4, last);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  StopCounter steps(L);
  for (; i < last; ++i) {
    AddElement(L, b, i, steps);
    steps.Charge(separatorLength);
    CheckBufferGrowth(L, b, separatorLength, "table.concat");
    luaL_addlstring(&b, separator, separatorLength);
  }
  if (i == last) AddElement(L, b, i, steps);
  luaL_pushresult(&b);
  return 1;
}

int Insert(lua_State* L) {
  // The first free position; wraps around at the largest length as the library's does.
  const auto free = static_cast<lua_Integer>(static_cast<lua_Unsigned>(CheckedLength(L, 1, kRead | kWrite)) + 1u);
  lua_Integer position = free;
  switch (lua_gettop(L)) {
    case 2: break;
    case 3: {
      position = luaL_checkinteger(L, 2);
      luaL_argcheck(L, static_cast<lua_Unsigned>(position) - 1u < static_cast<lua_Unsigned>(free), 2,
                    "position out of bounds");
      StopCounter steps(L);
      for (lua_Integer i = free; i > position; --i) {
        steps.Charge();
        lua_geti(L, 1, i - 1);
        lua_seti(L, 1, i);
      }
      break;
    }
    default: return luaL_error(L, "wrong number of arguments to 'insert'");
  }
  lua_seti(L, 1, position);
  return 0;
}

int Remove(lua_State* L) {
  const lua_Integer size = CheckedLength(L, 1, kRead | kWrite);
  lua_Integer position = luaL_optinteger(L, 2, size);
  // The library names argument 1 in this error.
  if (position != size) {
    luaL_argcheck(L, static_cast<lua_Unsigned>(position) - 1u <= static_cast<lua_Unsigned>(size), 1,
                  "position out of bounds");
  }
  lua_geti(L, 1, position);
  StopCounter steps(L);
  for (; position < size; ++position) {
    steps.Charge();
    lua_geti(L, 1, position + 1);
    lua_seti(L, 1, position);
  }
  lua_pushnil(L);
  lua_seti(L, 1, position);
  return 1;
}

}  // namespace

void InstallBoundedTableFunctions(lua_State* L) {
  const luaL_Reg functions[] = {
      {"move", Move}, {"concat", Concat}, {"insert", Insert}, {"remove", Remove}, {nullptr, nullptr}};
  lua_getglobal(L, LUA_TABLIBNAME);
  luaL_setfuncs(L, functions, 0);
  lua_pop(L, 1);
}

}  // namespace script_host
