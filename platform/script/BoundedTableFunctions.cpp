// table.move, concat, insert, remove and sort of a domain, bounded by the watchdog (a length from
// __len can be as large as 2^63 - 1 with nothing behind it) and the memory budget, with the
// standard library's results and errors.
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <climits>
#include <cstring>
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


// Sorting keeps the library's own sort, so the order of comparisons, the results and the errors
// stay exactly its own; what changes is what it is handed. Up to kDirectSortLimit elements of a
// table without __len it runs as it is: even a quicksort's quadratic worst case is 2^24
// comparisons of constant cost there (Lua comparators are under the watchdog anyway). Past that,
// or when __len gives the length (as large as 2^31 - 2 with C functions behind every element),
// every comparison goes through a function that charges the counter, and a length from __len is
// read once and the elements reached through a proxy that charges too.
constexpr lua_Integer kDirectSortLimit = lua_Integer{1} << 12;
constexpr const char* kInvalidOrder = "invalid order function for sorting";

// Upvalues: the script's comparator or nil, the counter.
int ChargedComparison(lua_State* L) {
  UpvalueStopCounter(L, 2).Charge();
  if (lua_isnil(L, lua_upvalueindex(1))) {
    lua_pushboolean(L, lua_compare(L, 1, 2, LUA_OPLT));
    return 1;
  }
  lua_settop(L, 2);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, 2, 1);
  return 1;
}

// Proxy metamethods; upvalues: the sorted value, the counter (and the length).
int ProxyIndex(lua_State* L) {
  UpvalueStopCounter(L, 2).Charge();
  lua_settop(L, 2);
  lua_gettable(L, lua_upvalueindex(1));
  return 1;
}

int ProxyNewIndex(lua_State* L) {
  UpvalueStopCounter(L, 2).Charge();
  lua_settop(L, 3);
  lua_settable(L, lua_upvalueindex(1));
  return 0;
}

int ProxyLength(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(3));
  return 1;
}

void PushProxy(lua_State* L, lua_Integer length, int counter) {
  lua_createtable(L, 0, 0);
  lua_createtable(L, 0, 3);
  lua_pushvalue(L, 1);
  lua_pushvalue(L, counter);
  lua_pushcclosure(L, ProxyIndex, 2);
  lua_setfield(L, -2, "__index");
  lua_pushvalue(L, 1);
  lua_pushvalue(L, counter);
  lua_pushcclosure(L, ProxyNewIndex, 2);
  lua_setfield(L, -2, "__newindex");
  lua_pushvalue(L, 1);
  lua_pushvalue(L, counter);
  lua_pushinteger(L, length);
  lua_pushcclosure(L, ProxyLength, 3);
  lua_setfield(L, -2, "__len");
  lua_setmetatable(L, -2);
}

// Upvalue: the library's sort.
int Sort(lua_State* L) {
  const lua_Integer n = CheckedLength(L, 1, kRead | kWrite);
  if (n <= 1) return 0;
  luaL_argcheck(L, n < INT_MAX, 1, "array too big");
  if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_settop(L, 2);
  const bool measured = luaL_getmetafield(L, 1, "__len") != LUA_TNIL;
  if (measured) lua_pop(L, 1);
  PushStopCounter(L);  // 3
  lua_pushvalue(L, lua_upvalueindex(1));
  if (measured) PushProxy(L, n, 3);
  else lua_pushvalue(L, 1);
  if (measured || n > kDirectSortLimit) {
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_pushcclosure(L, ChargedComparison, 2);
  } else {
    lua_pushvalue(L, 2);
  }
  if (lua_pcall(L, 2, 0, 0) == LUA_OK) return 0;
  // The library places its own error at its caller's line: that is our caller's, not ours.
  if (lua_type(L, -1) == LUA_TSTRING && std::strcmp(lua_tostring(L, -1), kInvalidOrder) == 0) {
    lua_pop(L, 1);
    luaL_where(L, 1);
    lua_pushstring(L, kInvalidOrder);
    lua_concat(L, 2);
  }
  return lua_error(L);
}

}  // namespace

void InstallBoundedTableFunctions(lua_State* L) {
  const luaL_Reg functions[] = {
      {"move", Move}, {"concat", Concat}, {"insert", Insert}, {"remove", Remove}, {nullptr, nullptr}};
  lua_getglobal(L, LUA_TABLIBNAME);
  luaL_setfuncs(L, functions, 0);
  lua_getfield(L, -1, "sort");
  lua_pushcclosure(L, Sort, 1);
  lua_setfield(L, -2, "sort");
  lua_pop(L, 1);
}

}  // namespace script_host
