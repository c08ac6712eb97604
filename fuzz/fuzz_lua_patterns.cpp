// Differential target for the domain's own pattern matcher: random patterns (from a token table
// that reaches every construct and every malformed form), subjects, init positions, plain finds,
// gsub counts and replacement kinds run through liblua's string functions in a plain state and
// through the domain's in a script domain; results and error texts must be the same, or the
// target aborts with both. Sizes stay small so that liblua's matcher cannot run away; a case the
// domain stops by its call limit is not run through liblua.
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/script/ScriptDomain.h"

namespace {

const char* const kPatternTokens[] = {
    "a",      "b",      "c",     ".",      "%a",    "%d",     "%s",    "%w",    "%p",    "%x",    "%u",   "%l",
    "%c",     "%g",     "%A",    "%S",     "%W",    "%D",     "*",     "+",     "-",     "?",     "(",    ")",
    "()",     "[",      "]",     "[^",     "^",     "$",      "%",     "%b()",  "%bab",  "%f[%w]", "%f[%W]", "%f[a]",
    "%f[^a]", "%f",     "%1",    "%2",     "%3",    "%0",     "a-c",   "%]",    "%%",    "%.",    "%z",   "%b%%",
    "[]",     "-]",     "[a-c]", "[%a_]",  "[^%s]", "%b",     "x",     " ",     "%(",    "%)",    "%[",   ".-",
    ".*",     "a*",     "(a)",   "(.-)",   "[%]]",  "[a-]",   "[-a]",  "%f[%z]", "%b))",  "%-",    "%?",   "%9"};
constexpr std::size_t kPatternTokenCount = sizeof kPatternTokens / sizeof kPatternTokens[0];
const char* const kReplacementTokens[] = {"x", "%0", "%1", "%2", "%%", "%", "%a", "-", "%9", "%3", "yy", ""};
constexpr std::size_t kReplacementTokenCount = sizeof kReplacementTokens / sizeof kReplacementTokens[0];
// Subjects: letters the tokens name, brackets and escapes, '\0' and a byte above 127.
constexpr char kSubjectBytes[] = {'a', 'b', 'c', 'x', ' ', '(', ')', '[', ']', '%', '.', '-', '^', '$',
                                  '\0', '\xff', '1', '_', 'A', '\t', 'a', 'b', 'a', 'a'};

// The same driver in both states: one call of one function, its results as text.
constexpr const char* kDriver = R"lua(
local function show(...)
  local text = ""
  for i = 1, select("#", ...) do
    local v = select(i, ...)
    text = text .. "|" .. (math.type(v) or type(v)) .. ":" .. tostring(v)
  end
  return text
end
local replacements = {
  function(r) return r end,
  function(r) return {a = "T", b = false, ["1"] = 7, [""] = "E", x = {}} end,
  function(r) return function(...) return show(...) end end,
  function(r) return function() return false end end,
  function(r) return 42 end,
  function(r) return function(c) if c == "a" then return {} end return nil end end,
  function(r) return nil end,
  function(r) return 2.5 end,
}
return function(mode, s, p, init, plain, count, kind, r)
  local what = replacements[kind + 1](r)
  return show(pcall(function()
    if mode == 0 then return string.find(s, p, init, plain)
    elseif mode == 1 then return string.match(s, p, init)
    elseif mode == 2 then
      local it = string.gmatch(s, p, init)
      local out = ""
      for _ = 1, #s + 2 do
        local got = show(it())
        if got == "|nil:nil" or got == "" then break end
        out = out .. "[" .. got .. "]"
      end
      return out
    else return string.gsub(s, p, what, count) end
  end))
end
)lua";

struct Input {
  int mode = 0;
  bool hasInit = false;
  lua_Integer init = 0;
  bool plain = false;
  bool hasCount = false;
  lua_Integer count = 0;
  int kind = 0;
  std::string pattern, subject, replacement;
};

Input Decode(const std::uint8_t* data, std::size_t size) {
  Input in;
  std::size_t at = 0;
  auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
  const std::uint8_t flags = next();
  in.mode = flags & 3;
  in.hasInit = (flags & 4) != 0;
  in.plain = (flags & 8) != 0;
  in.hasCount = (flags & 16) != 0;
  in.kind = (flags >> 5) & 7;
  const auto initByte = static_cast<std::int8_t>(next());
  in.init = initByte == -128 ? LUA_MININTEGER : initByte == 127 ? LUA_MAXINTEGER : initByte / 4;
  in.count = static_cast<std::int8_t>(next()) / 8;
  for (int n = next() % 24; n > 0 && at < size; --n) {
    const std::uint8_t b = next();
    // Bytes from 0xF0 are taken as they are, the rest pick a token.
    if (b >= 0xF0) in.pattern += static_cast<char>(next());
    else in.pattern += kPatternTokens[b % kPatternTokenCount];
  }
  for (int n = next() % 40; n > 0 && at < size; --n) in.subject += kSubjectBytes[next() % sizeof kSubjectBytes];
  for (int n = next() % 6; n > 0 && at < size; --n) in.replacement += kReplacementTokens[next() % kReplacementTokenCount];
  return in;
}

int PushCall(lua_State* L, int driverRef, const Input& in) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, driverRef);
  lua_pushinteger(L, in.mode);
  lua_pushlstring(L, in.subject.data(), in.subject.size());
  lua_pushlstring(L, in.pattern.data(), in.pattern.size());
  if (in.hasInit) lua_pushinteger(L, in.init);
  else lua_pushnil(L);
  lua_pushboolean(L, in.plain ? 1 : 0);
  if (in.hasCount) lua_pushinteger(L, in.count);
  else lua_pushnil(L);
  lua_pushinteger(L, in.kind);
  lua_pushlstring(L, in.replacement.data(), in.replacement.size());
  return 8;
}

int LoadDriver(lua_State* L) {
  if (luaL_loadstring(L, kDriver) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
    std::fprintf(stderr, "driver: %s\n", lua_tostring(L, -1));
    std::abort();
  }
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

struct States {
  lua_State* stock = nullptr;
  int stockDriver = 0;
  std::shared_ptr<ScriptDomain> domain;
  int domainDriver = 0;
  States() {
    stock = luaL_newstate();
    luaL_openlibs(stock);
    stockDriver = LoadDriver(stock);
    domain = ScriptDomain::Create();
    domain->SetCallLimit(0.25);
    domainDriver = LoadDriver(domain->State());
  }
};

std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03u", c);
      out += escape;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static States states;
  const Input in = Decode(data, size);

  lua_State* L = states.domain->State();
  std::string ours;
  try {
    states.domain->ProtectedCall(PushCall(L, states.domainDriver, in), 1);
    ours = lua_tostring(L, -1);
    lua_pop(L, 1);
  } catch (const ScriptError& e) {
    // Stopped by the call limit: too costly to ask liblua the same.
    if (e.Message().find("script stopped") != std::string::npos) return 0;
    std::fprintf(stderr, "domain driver failed: %s\n", e.Message().c_str());
    std::abort();
  }

  lua_State* S = states.stock;
  std::string theirs;
  if (lua_pcall(S, PushCall(S, states.stockDriver, in), 1, 0) != LUA_OK) {
    std::fprintf(stderr, "stock driver failed: %s\n", lua_tostring(S, -1));
    std::abort();
  }
  theirs = lua_tostring(S, -1);
  lua_pop(S, 1);

  if (ours != theirs) {
    std::fprintf(stderr,
                 "difference\n mode %d init %s%lld plain %d count %s%lld kind %d\n pattern '%s'\n subject '%s'\n"
                 " replacement '%s'\n liblua: %s\n domain: %s\n",
                 in.mode, in.hasInit ? "" : "none/", static_cast<long long>(in.init), in.plain ? 1 : 0,
                 in.hasCount ? "" : "none/", static_cast<long long>(in.count), in.kind, Printable(in.pattern).c_str(),
                 Printable(in.subject).c_str(), Printable(in.replacement).c_str(), Printable(theirs).c_str(),
                 Printable(ours).c_str());
    std::abort();
  }
  return 0;
}
