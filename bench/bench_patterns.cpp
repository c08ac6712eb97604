// The domain's own string and table functions (bounded by the watchdog and the memory budget)
// against the standard library's, in the same domain and the same run: every case runs the same
// Lua loop once over the domain's `string`/`table` and once over the library's own tables opened
// beside them. Printed at the end: ours / library per case (lower is better; aim 1.5 for the
// pattern functions; sorts past 4096 elements pay for a charged comparison each).
#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/script/ScriptDomain.h"

namespace {

struct Case {
  const char* name;
  // A loop body over `S` (the string functions) and `T` (the table functions), run `rounds` times.
  const char* body;
  int rounds = 100;
};

// Inputs every case may use, made once per domain.
constexpr const char* kSetup = R"lua(
local words = {}
for i = 1, 200 do words[i] = ("w%dx"):format(i * 37 % 1000) end
text = table.concat(words, "  ")                      -- about 1.3 KB
line = "  player_name = Ada  "
numbers = {}
for i = 1, 1000 do numbers[i] = (i * 7919) % 1009 end
many = {}
for i = 1, 40000 do many[i] = (i * 7919) % 40009 end
parts = {}
for i = 1, 100 do parts[i] = "part" .. i end
hay = ("abcdefgh"):rep(128) .. "needle" .. ("abcdefgh"):rep(4)
)lua";

const Case kCases[] = {
    {"find_plain", "S.find(hay, 'needle')"},
    {"find_class", "S.find(hay, '%d')"},
    {"find_anchor", "S.find(line, '^%s*(%w+)%s*=%s*(%w+)%s*$')"},
    {"match_captures", "S.match(line, '^%s*([%w_]+)%s*=%s*(%w+)%s*$')"},
    {"match_balance", "S.match('call(f(a, b), g(c))', '%b()')"},
    {"match_lazy", "S.match(hay, 'a(.-)n')"},
    {"gmatch_words", "for w in S.gmatch(text, '%a%d+') do end"},
    {"gsub_spaces", "S.gsub(text, '%s+', ' ')"},
    {"gsub_function", "S.gsub(line, '%w+', S.upper)"},
    {"gsub_table", "S.gsub('$a and $b', '%$(%w+)', {a = 'x', b = 'y'})"},
    {"rep_separator", "S.rep('ab', 500, ',')"},
    {"concat_100", "T.concat(parts, ',')"},
    {"move_100", "T.move(parts, 1, 100, 1, {})"},
    {"insert_remove", "local t = {1, 2, 3, 4, 5, 6, 7, 8} T.insert(t, 1, 0) T.remove(t, 1)"},
    {"sort_1000", "local t = T.move(numbers, 1, 1000, 1, {}) T.sort(t)"},
    {"sort_1000_comparator", "local t = T.move(numbers, 1, 1000, 1, {}) T.sort(t, function(a, b) return a > b end)"},
    // past the length sorted as it is: every comparison charged
    {"sort_40000", "local t = T.move(many, 1, 40000, 1, {}) T.sort(t)", 1},
    {"sort_40000_comparator", "local t = T.move(many, 1, 40000, 1, {}) T.sort(t, function(a, b) return a > b end)", 1},
};

struct Bench {
  std::shared_ptr<ScriptDomain> domain = ScriptDomain::Create();
  Bench() {
    lua_State* L = domain->State();
    // The library's own tables beside the domain's; the string metatable goes back to the domain's.
    luaL_requiref(L, "stock_string", luaopen_string, 1);
    luaL_requiref(L, "stock_table", luaopen_table, 1);
    lua_pop(L, 2);
    lua_pushliteral(L, "");
    lua_getmetatable(L, -1);
    lua_getglobal(L, "string");
    lua_setfield(L, -2, "__index");
    lua_pop(L, 2);
    domain->LoadModule(kSetup, "bench-setup");
  }
};

Bench& Shared() {
  static Bench bench;
  return bench;
}

void RunCase(benchmark::State& state, const Case& c, bool ours) {
  lua_State* L = Shared().domain->State();
  const std::string chunk = std::string("local S, T = ") + (ours ? "string, table" : "stock_string, stock_table") +
                            "\nreturn function(n) for _ = 1, n do " + c.body + " end end";
  if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_pop(L, 1);
    return;
  }
  for (auto _ : state) {
    lua_pushvalue(L, -1);
    lua_pushinteger(L, c.rounds);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      lua_pop(L, 1);
      break;
    }
  }
  lua_pop(L, 1);
  state.SetItemsProcessed(state.iterations() * c.rounds);
}

}  // namespace

int main(int argc, char** argv) {
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark((std::string("BM_Ours/") + c.name).c_str(), [&c](benchmark::State& s) { RunCase(s, c, true); });
    benchmark::RegisterBenchmark((std::string("BM_Library/") + c.name).c_str(),
                                 [&c](benchmark::State& s) { RunCase(s, c, false); });
  }
  auto reporter = RatioReporter::RunAll(argc, argv);
  if (!reporter) return 1;
  for (const Case& c : kCases) {
    const double ours = reporter->Mean(std::string("BM_Ours/") + c.name);
    const double library = reporter->Mean(std::string("BM_Library/") + c.name);
    if (ours > 0 && library > 0) std::printf("ratio %-22s ours / library: %.2f (aim <= 1.5)\n", c.name, ours / library);
  }
  return 0;
}
