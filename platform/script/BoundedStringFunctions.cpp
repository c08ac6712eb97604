// string.rep and the pattern functions (find, match, gmatch, gsub) of a domain, bounded by the
// watchdog and the memory budget, with the standard library's results and errors.
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/script/BoundedLibraries.h"
#include "platform/script/BufferBudget.h"
#include "platform/script/LuaPattern.h"
#include "platform/script/ScriptLimits.h"
#include "platform/script/StopCounter.h"

namespace script_host {
namespace {

// The longest string string.rep makes, as in the standard library.
constexpr std::uint64_t kMaxRepeat = INT_MAX;

int Repeat(lua_State* L) {
  std::size_t length = 0, separatorLength = 0;
  const char* s = luaL_checklstring(L, 1, &length);
  const lua_Integer n = luaL_checkinteger(L, 2);
  const char* separator = luaL_optlstring(L, 3, "", &separatorLength);
  if (n <= 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  const std::uint64_t unit = static_cast<std::uint64_t>(length) + separatorLength;
  if (unit > kMaxRepeat / static_cast<std::uint64_t>(n)) return luaL_error(L, "resulting string too large");
  // Nothing to repeat: the answer is empty however large n is.
  if (unit == 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  const auto total = static_cast<std::size_t>(unit * static_cast<std::uint64_t>(n) - separatorLength);
  CheckAllocation(L, total, "string.rep");
  luaL_Buffer b;
  char* out = luaL_buffinitsize(L, &b, total);
  StopCounter steps(L);
  for (lua_Integer i = 1; i < n; ++i) {
    steps.Charge(static_cast<std::size_t>(unit));
    std::memcpy(out, s, length);
    out += length;
    if (separatorLength > 0) {
      std::memcpy(out, separator, separatorLength);
      out += separatorLength;
    }
  }
  std::memcpy(out, s, length);
  luaL_pushresultsize(&b, total);
  return 1;
}

// The 0-based start of a search from a 1-based, possibly negative position; false when it lies
// past the end (by more than the empty tail).
bool StartOffset(lua_Integer position, std::size_t length, std::size_t* start) {
  const auto size = static_cast<lua_Unsigned>(length);
  if (position > 0) {
    if (static_cast<lua_Unsigned>(position) - 1 > size) return false;
    *start = static_cast<std::size_t>(position - 1);
  } else if (position == 0 || static_cast<lua_Unsigned>(-(position + 1)) >= size) {
    *start = 0;  // 0 and positions before the start count from the start
  } else {
    *start = static_cast<std::size_t>(size - (static_cast<lua_Unsigned>(-(position + 1)) + 1));
  }
  return true;
}

bool HasNoSpecials(const char* p, std::size_t length) {
  return std::string_view(p, length).find_first_of(std::string_view("^$*+?.([%-", 10)) == std::string_view::npos;
}

// The first occurrence of needle in the haystack: candidates by their first byte, as the library
// looks for them, until the bytes compared pass a few times the haystack's length; then the rest
// goes to memmem, which is linear, window by window so that the watchdog looks in between.
const char* FindPlain(StopCounter& steps, const char* haystack, std::size_t haystackLength, const char* needle,
                      std::size_t needleLength) {
  if (needleLength == 0) return haystack;
  if (needleLength > haystackLength) return nullptr;
  const char* const last = haystack + (haystackLength - needleLength);  // the last possible start
  std::size_t compareBudget = 4 * haystackLength + 4096;
  const char* at = haystack;
  while (at <= last && needleLength <= compareBudget) {
    const auto span = static_cast<std::size_t>(last - at) + 1;
    const auto* hit = static_cast<const char*>(std::memchr(at, needle[0], span));
    if (hit == nullptr) {
      steps.Charge(span);
      return nullptr;
    }
    steps.Charge(static_cast<std::size_t>(hit - at) + needleLength);
    if (std::memcmp(hit + 1, needle + 1, needleLength - 1) == 0) return hit;
    compareBudget -= needleLength;
    at = hit + 1;
  }
  const std::size_t window = std::max<std::size_t>(std::size_t{1} << 16, needleLength);
  while (at <= last) {
    const std::size_t starts = std::min(window, static_cast<std::size_t>(last - at) + 1);
    steps.Charge(starts + needleLength);
    if (const void* found = ::memmem(at, starts + needleLength - 1, needle, needleLength)) {
      return static_cast<const char*>(found);
    }
    at += starts;
  }
  return nullptr;
}

int FindOrMatch(lua_State* L, bool find) {
  std::size_t length = 0, patternLength = 0;
  const char* s = luaL_checklstring(L, 1, &length);
  const char* p = luaL_checklstring(L, 2, &patternLength);
  std::size_t start = 0;
  if (!StartOffset(luaL_optinteger(L, 3, 1), length, &start)) {
    luaL_pushfail(L);
    return 1;
  }
  if (find && (lua_toboolean(L, 4) || HasNoSpecials(p, patternLength))) {
    StopCounter steps(L);
    if (const char* at = FindPlain(steps, s + start, length - start, p, patternLength)) {
      lua_pushinteger(L, static_cast<lua_Integer>(at - s) + 1);
      lua_pushinteger(L, static_cast<lua_Integer>(at - s + patternLength));
      return 2;
    }
  } else {
    const bool anchor = *p == '^';
    if (anchor) {
      ++p;
      --patternLength;
    }
    LuaPattern pattern(L, s, length, p, patternLength);
    const char* from = s + start;
    do {
      if (const char* e = pattern.Match(from, p)) {
        if (!find) return pattern.PushCaptures(from, e);
        lua_pushinteger(L, static_cast<lua_Integer>(from - s) + 1);
        lua_pushinteger(L, static_cast<lua_Integer>(e - s));
        return pattern.PushCaptures(nullptr, nullptr) + 2;
      }
    } while (from++ < pattern.SubjectEnd() && !anchor);
  }
  luaL_pushfail(L);
  return 1;
}

int Find(lua_State* L) { return FindOrMatch(L, true); }
int MatchFirst(lua_State* L) { return FindOrMatch(L, false); }

// The iterator's state, a userdata upvalue; the subject and the pattern are upvalues too, which
// keeps the bytes it points into alive.
struct MatchIterator {
  LuaPattern pattern;
  const char* next;
  const char* patternText;
  const char* lastMatch;
};
static_assert(std::is_trivially_destructible_v<MatchIterator>);

int NextMatch(lua_State* L) {
  auto* it = static_cast<MatchIterator*>(lua_touserdata(L, lua_upvalueindex(3)));
  it->pattern.SetState(L);
  for (const char* from = it->next; from <= it->pattern.SubjectEnd(); ++from) {
    const char* e = it->pattern.Match(from, it->patternText);
    // An empty match right where the last one ended does not count.
    if (e != nullptr && e != it->lastMatch) {
      it->next = it->lastMatch = e;
      return it->pattern.PushCaptures(from, e);
    }
  }
  return 0;
}

int MatchAll(lua_State* L) {
  std::size_t length = 0, patternLength = 0;
  const char* s = luaL_checklstring(L, 1, &length);
  const char* p = luaL_checklstring(L, 2, &patternLength);
  std::size_t start = 0;
  if (!StartOffset(luaL_optinteger(L, 3, 1), length, &start)) start = length + 1;
  lua_settop(L, 2);
  void* block = lua_newuserdatauv(L, sizeof(MatchIterator), 0);
  // A '^' has no anchoring meaning here: it is matched as a byte.
  new (block) MatchIterator{{L, s, length, p, patternLength}, s + start, p, nullptr};
  lua_pushcclosure(L, NextMatch, 3);
  return 1;
}

// A replacement string: '%%' is a '%', '%0' the whole match, '%1'-'%9' a capture.
void AddReplacementText(lua_State* L, LuaPattern& pattern, luaL_Buffer& b, const char* s, const char* e) {
  std::size_t length = 0;
  const char* text = lua_tolstring(L, 3, &length);
  pattern.Steps().Charge(length);
  const char* escape = nullptr;
  while ((escape = static_cast<const char*>(std::memchr(text, '%', length))) != nullptr) {
    CheckBufferGrowth(L, b, static_cast<std::size_t>(escape - text), "string.gsub");
    luaL_addlstring(&b, text, static_cast<std::size_t>(escape - text));
    ++escape;  // the byte after the '%' (the string's terminating '\0' at its end)
    if (*escape == '%') {
      CheckBufferGrowth(L, b, 1, "string.gsub");
      luaL_addchar(&b, '%');
    } else if (*escape == '0') {
      pattern.Steps().Charge(static_cast<std::size_t>(e - s));
      CheckBufferGrowth(L, b, static_cast<std::size_t>(e - s), "string.gsub");
      luaL_addlstring(&b, s, static_cast<std::size_t>(e - s));
    } else if (std::isdigit(static_cast<unsigned char>(*escape))) {
      pattern.PushCapture(*escape - '1', s, e);
      std::size_t captureLength = 0;
      luaL_tolstring(L, -1, &captureLength);
      lua_remove(L, -2);
      pattern.Steps().Charge(captureLength);
      CheckBufferGrowth(L, b, captureLength, "string.gsub");
      luaL_addvalue(&b);
    } else {
      luaL_error(L, "invalid use of '%c' in replacement string", '%');
    }
    length -= static_cast<std::size_t>(escape + 1 - text);
    text = escape + 1;
  }
  CheckBufferGrowth(L, b, length, "string.gsub");
  luaL_addlstring(&b, text, length);
}

// Adds the replacement of the match [s, e); false when the match is kept as it is.
bool AddReplacement(lua_State* L, LuaPattern& pattern, luaL_Buffer& b, const char* s, const char* e, int kind) {
  if (kind == LUA_TFUNCTION) {
    lua_pushvalue(L, 3);
    const int n = pattern.PushCaptures(s, e);
    lua_call(L, n, 1);
  } else if (kind == LUA_TTABLE) {
    pattern.PushCapture(0, s, e);
    lua_gettable(L, 3);
  } else {
    AddReplacementText(L, pattern, b, s, e);
    return true;
  }
  if (!lua_toboolean(L, -1)) {
    lua_pop(L, 1);
    CheckBufferGrowth(L, b, static_cast<std::size_t>(e - s), "string.gsub");
    luaL_addlstring(&b, s, static_cast<std::size_t>(e - s));
    return false;
  }
  if (!lua_isstring(L, -1)) luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
  std::size_t length = 0;
  lua_tolstring(L, -1, &length);
  pattern.Steps().Charge(length);
  CheckBufferGrowth(L, b, length, "string.gsub");
  luaL_addvalue(&b);
  return true;
}

int Substitute(lua_State* L) {
  std::size_t length = 0, patternLength = 0;
  const char* s = luaL_checklstring(L, 1, &length);
  const char* p = luaL_checklstring(L, 2, &patternLength);
  const int kind = lua_type(L, 3);
  const lua_Integer most = luaL_optinteger(L, 4, static_cast<lua_Integer>(length) + 1);
  luaL_argexpected(L, kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE, 3,
                   "string/function/table");
  const bool anchor = *p == '^';
  if (anchor) {
    ++p;
    --patternLength;
  }
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  LuaPattern pattern(L, s, length, p, patternLength);
  const char* from = s;
  const char* lastMatch = nullptr;
  lua_Integer n = 0;
  bool changed = false;
  while (n < most) {
    const char* e = pattern.Match(from, p);
    if (e != nullptr && e != lastMatch) {
      ++n;
      changed = AddReplacement(L, pattern, b, from, e, kind) || changed;
      from = lastMatch = e;
    } else if (from < pattern.SubjectEnd()) {
      CheckBufferGrowth(L, b, 1, "string.gsub");
      luaL_addchar(&b, *from++);
    } else {
      break;
    }
    if (anchor) break;
  }
  if (!changed) {
    lua_pushvalue(L, 1);
  } else {
    const auto rest = static_cast<std::size_t>(pattern.SubjectEnd() - from);
    CheckBufferGrowth(L, b, rest, "string.gsub");
    luaL_addlstring(&b, from, rest);
    luaL_pushresult(&b);
  }
  lua_pushinteger(L, n);
  return 2;
}

}  // namespace

void InstallBoundedStringFunctions(lua_State* L) {
  const luaL_Reg functions[] = {{"rep", Repeat},         {"find", Find},        {"match", MatchFirst},
                                {"gmatch", MatchAll},    {"gsub", Substitute},  {nullptr, nullptr}};
  lua_getglobal(L, LUA_STRLIBNAME);
  luaL_setfuncs(L, functions, 0);
  lua_pop(L, 1);
}

}  // namespace script_host
