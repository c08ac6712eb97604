// The domain's own string.rep, pattern functions and table functions: the standard library's
// results and errors for ordinary input (compared with liblua's functions in a plain state), and
// calls the standard ones would never end or would grow without bound stopped by the call limit
// and the memory budget.
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/script/ScriptDomain.h"
#include "tests/support/ScriptTestSupport.h"

namespace {

// Renders a pcall's results: "ok" or "error", then each value with its type.
constexpr const char* kShow = R"(
local function show(...)
  local text = ""
  for i = 1, select("#", ...) do
    local v = select(i, ...)
    local kind = math.type(v) or type(v)
    if kind == "table" then
      local items = "{"
      for k = 1, 64 do if v[k] == nil then break end items = items .. tostring(v[k]) .. "," end
      v = items .. "}"
    end
    text = text .. (i == 1 and "" or " | ") .. kind .. ":" .. tostring(v)
  end
  return text
end
)";

// Wraps the code in a function under pcall and passes pcall's results on to show, so values and
// errors both come back as one text that can be compared. string.find('hello world', 'o w') gives
// "boolean:true | integer:5 | integer:7", while an error gives boolean:false and its message.
// math.type is asked first, so an integer and a float of equal value are different answers. A
// returned table is listed up to its first nil, or 64 items; a table nested in it would show as an
// address, which differs between states.
std::string RunShown(lua_State* L, const std::string& code) {
  // luaL_loadstring uses the source text as the chunk's name, so the same code gives the same
  // position prefix in both states and whole error messages can be compared.
  const std::string chunk = std::string(kShow) + "return show(pcall(function()\n" + code + "\nend))";
  // Errors in the tested code are caught by the inner pcall. This branch is for a chunk that does
  // not compile or for a failure outside that pcall, such as one in show, and the prefix keeps it
  // apart from an answer.
  if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
    std::string error = lua_tostring(L, -1);
    lua_pop(L, 1);
    return "harness: " + error;
  }
  // The text is copied before the pop, because the pointer from lua_tostring is good only while
  // the value is on the stack. The pop leaves the stack as it was found, which matters when one
  // state serves a long list of cases.
  std::string text = lua_tostring(L, -1);
  lua_pop(L, 1);
  return text;
}

// Owns a plain Lua state with the standard libraries, the reference for the domain's answers. The
// member initializer creates the state before the constructor body opens the libraries in it.
struct StockState {
  lua_State* L = luaL_newstate();
  StockState() { luaL_openlibs(L); }
  ~StockState() { lua_close(L); }
  // A copy would hold the same lua_State and close it a second time, so copying is ruled out.
  StockState(const StockState&) = delete;
  StockState& operator=(const StockState&) = delete;
};

// googletest builds a fresh fixture for each test, so a call limit, memory limit or watchdog clock
// set in one test does not reach the next. Within a test the cases share both states, so the
// compared snippets keep to locals and leave no globals behind for later ones.
struct BoundedLibraries : ::testing::Test {
  std::shared_ptr<ScriptDomain> domain = ScriptDomain::Create();
  StockState stock;

  // The domain's answer, checked to be the standard library's.
  void ExpectSame(const std::string& code) {
    // No expected text is written down: the plain state is asked first and the domain must give
    // the same text, down to the wording and position of an error. Code given here therefore has
    // to end, in reasonable time and memory, in the plain state too.
    const std::string expected = RunShown(stock.L, code);
    EXPECT_EQ(RunShown(domain->State(), code), expected) << code;
  }

  // Runs code as one call from host code: the script error's message, or "finished".
  std::string CallOnce(const std::string& code) {
    // Compiling happens outside the try, so a ScriptError thrown for a snippet that does not
    // compile would leave this function instead of being returned as a message.
    ScriptMethod chunk = domain->CompileModule(code, "bounded");
    try {
      // Results of the call itself are dropped. Snippets leave what a test wants to see in the
      // global result, which a later Eval can read.
      domain->Invoke(chunk, {});
    } catch (const ScriptError& e) {
      return e.Message();
    }
    return "finished";
  }
};

// Covers the places where a matcher written anew could drift from the standard one. Empty matches
// are one: gsub('abc', 'b*', '-') replaces the empty match before a, then b, then the empty match
// at the end, giving "-a-c-" and 3, with none counted directly after the replaced b. Start
// positions are another: find('abc', '', 4) still matches at 4, one past the last byte, while 5
// gives nil.
TEST_F(BoundedLibraries, PatternFunctionsAnswerAsTheStandardLibrary) {
  // Some error cases sit on a limit of the standard matcher. It allows 32 captures, so 33 of them
  // fail, and 200 nested match calls including the first, so 199 repetitions of a? or a- pass and
  // 200 are too complex. The last two cases step a gmatch iterator in a coroutine other than the
  // one that made it, so its results and errors have to go to the state that is stepping it.
  // Doubled backslashes leave the escape for Lua to read, not C++.
  const char* cases[] = {
      // classes, sets, anchors, repetitions
      "return string.find('hello world', 'o w')",
      "return string.find('hello world', 'l+')",
      "return string.find('hello', 'l*', 2)",
      "return string.find('hello', '^h.-o$')",
      "return string.find('hello', '^e')",
      "return string.find('a.b', '.', 1, true)",
      "return string.find('a+b', '+', 1, true)",
      "return string.find('abc', 'b', -1)",
      "return string.find('abc', 'b', -10)",
      "return string.find('abc', '', 4)",
      "return string.find('abc', '', 5)",
      "return string.find('abc', 'c', math.mininteger)",
      "return string.find('abc', 'c', math.maxinteger)",
      "return string.match('  key = value  ', '^%s*(%w+)%s*=%s*(%w+)%s*$')",
      "return string.match('2024-01-05', '(%d+)-(%d+)-(%d+)')",
      "return string.match('x = 0x1F;', '0[xX](%x+)')",
      "return string.match('THE (quick) fox', '%((%a+)%)')",
      "return string.match('abc', '[^%a]')",
      "return string.match('a-z', '[a%-z]+')",
      "return string.match('a]b', '[]]')",
      "return string.match('a^b', '[b^]+')",
      "return string.match('az09_', '[%w_]+')",
      "return string.match('\\0a\\0', '%z')",
      "return string.match('a\\0b', 'a%zb')",
      "return string.match('a\\0b', '[\\0]')",
      "return string.match('\\200\\201x', '[\\128-\\255]+')",
      "return string.match('hello', '()ll()')",
      "return string.match('hello', '(h)(e)(l)(l)(o)')",
      "return string.match('abcabc', '(abc)%1')",
      "return string.match('aXa', '(.)X%1')",
      "return string.match('f(a(b)c)d', '%b()')",
      "return string.match('f(a(b)c', '%b()')",
      "return string.match(\"'x'y'\", \"%b''\")",
      "return string.match('THE (quick) fox', '%f[%a]%a+')",
      "return string.match('hello world', '%f[%w]%w+$')",
      "return string.match('xyz', '%f[%z]')",
      "return string.match('aaa', 'a-b')",
      "return string.match('aaab', 'a-b')",
      "return string.match('aaa', '^(a?)(a?)')",
      "return string.match('', '.*')",
      "return string.match('abc', '$')",
      "return string.match('a$b', 'a$b')",
      "return string.match('abc', 'b', 3)",
      "return string.match('', '()')",
      // gmatch: init, empty matches, '^' as a byte
      "local r = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do r[#r+1] = k .. v end return r",
      "local r = {} for w in string.gmatch('one two  three', '%a*') do r[#r+1] = '<' .. w .. '>' end return r",
      "local r = {} for w in string.gmatch('abc', '', 2) do r[#r+1] = w end return #r",
      "local r = {} for w in string.gmatch('abc', '.', 10) do r[#r+1] = w end return #r",
      "local r = {} for w in string.gmatch('abc', '.', -2) do r[#r+1] = w end return r",
      "local r = {} for w in string.gmatch('^a^b', '^.') do r[#r+1] = w end return r",
      "local r = {} for p in string.gmatch('abc', '()') do r[#r+1] = p end return r",
      // gsub: string, table, function and number replacements, %0-%9, max n
      "return string.gsub('hello world', '(%w+)', '<%1>')",
      "return string.gsub('hello world', '%w+', '%0 %0', 1)",
      "return string.gsub('hello', '', '-')",
      "return string.gsub('abc', 'b*', '-')",
      "return string.gsub('abc', '^a', 'X')",
      "return string.gsub('abc', '^', 'X')",
      "return string.gsub('abc', '$', 'X')",
      "return string.gsub('abc', '%w', '%%')",
      "return string.gsub('abc', '(a)(b)(c)', '%3%2%1%0')",
      "return string.gsub('abc', '()b', '%1')",
      "return string.gsub('abc', 'b', 7)",
      "return string.gsub('abc', 'b', 7.5)",
      "return string.gsub('abc', '%w', {a = 1, b = true and 'B', c = false})",
      "return string.gsub('abc', '(%w)', setmetatable({}, {__index = function(t, k) return k:upper() end}))",
      "return string.gsub('abc', '%w', function(c) if c == 'b' then return nil end return c .. c end)",
      "return string.gsub('abc', '(a)(b)', function(...) return select('#', ...) end)",
      "return string.gsub('abc', 'x*', '-', 2)",
      "return string.gsub('abc', 'x*', '-', 0)",
      "return string.gsub('abc', 'x*', '-', -1)",
      "return string.gsub('a,b,,c', ',', ';')",
      // errors
      "return string.find('abc', '(a')",
      "return string.find('abc', 'a)')",
      "return string.find('abc', '%1')",
      "return string.find('abc', '(a)%2')",
      "return string.find('abc', '(a%1)')",
      "return string.find('abc', '%0')",
      "return string.find('abc', 'a%')",
      "return string.find('abc', '[a')",
      "return string.find('abc', '[]')",
      "return string.find('abc', '[^]')",
      "return string.find('abc', '[%')",
      "return string.find('b', 'a[')",
      "return string.find('abc', '%f')",
      "return string.find('abc', '%fa')",
      "return string.find('abc', '%b')",
      "return string.find('abc', '%ba')",
      "return string.find(string.rep('a', 40), string.rep('(a)', 33))",
      "return string.find(string.rep('a', 300), string.rep('a?', 199))",
      "return string.find(string.rep('a', 300), string.rep('a?', 200))",
      "return string.find(string.rep('a', 300), string.rep('a-', 199))",
      "return string.find(string.rep('a', 300), string.rep('a-', 200))",
      "return string.find(string.rep('a', 300), string.rep('a*', 400))",
      "return string.gsub('abc', 'a', '%2')",
      "return string.gsub('abc', '(a)', '%2')",
      "return string.gsub('abc', 'a', '%x')",
      "return string.gsub('abc', 'a', '%')",
      "return string.gsub('abc', 'a', {a = {}})",
      "return string.gsub('abc', 'a', function() return {} end)",
      "return string.gsub('abc', 'a', nil, 'z')",
      "return string.gsub('abc', 'a')",
      "return string.gsub('abc', 'a', true)",
      "return string.find()",
      "return string.find('a', {})",
      "return string.find('a', 'a', 'x')",
      "return string.gmatch()",
      "return ('abc'):find('b')",
      "return ('abc'):gsub('b', 'x')",
      "local it = string.gmatch('abc', '(') return it()",
      "local it = string.gmatch('abc', '.') it() return coroutine.wrap(function() return it() end)()",
      "local it = string.gmatch('abc', '.)') return coroutine.wrap(function() return it() end)()",
  };
  for (const char* code : cases) ExpectSame(code);
}

// Sizes are chosen around the standard checks. string.rep compares the length of one piece plus
// its separator with INT_MAX / n, so rep('x', 2^30, 'y') is refused because 2 > 1, although its
// 2^31 - 1 bytes would just fit. table.sort refuses a length of INT_MAX or more before it reads an
// element, so the case with 2^31 - 1 ends at once.
TEST_F(BoundedLibraries, RepeatsAndTableFunctionsAnswerAsTheStandardLibrary) {
  // The logging cases fix the order of reads and writes, which metamethods can see. Moving 1..3 to
  // 2 within one table must run backwards (get3, set4, get2, set3, get1, set2) so that no element
  // is overwritten before it is read; into another table it runs forwards. The sort cases with
  // failing or inconsistent comparisons fix the order of comparisons in the same way: the standard
  // sort first compares the last element with the first, so the comparer that raises 'no ' .. a
  // names 20000.
  const char* cases[] = {
      "return string.rep('ab', 3)",
      "return string.rep('ab', 3, ',')",
      "return string.rep('ab', 1, ',')",
      "return string.rep('ab', 0)",
      "return string.rep('ab', -5, ',')",
      "return string.rep('', 4, '-')",
      "return string.rep('', 0, '-')",
      "return string.rep('x', 2^31)",
      "return string.rep('x', 2^30, 'y')",
      "return #string.rep('x', 70000)",
      "return string.rep()",
      "return string.rep('x')",
      "return string.rep('x', 1.5)",
      "return string.rep('x', 2, {})",
      "return table.concat({1, 2, 3})",
      "return table.concat({1, 2.5, 'x'}, ', ')",
      "return table.concat({1, 2, 3}, ',', 2)",
      "return table.concat({1, 2, 3}, ',', 2, 3)",
      "return table.concat({1, 2, 3}, ',', 3, 2)",
      "return table.concat({}, ',')",
      "return table.concat({1, {}, 3})",
      "return table.concat({1, 2, 3}, ',', 1, 5)",
      "return table.concat({}, {})",
      "return table.concat(5)",
      "return table.concat(setmetatable({}, {__index = function(t, i) return i * 2 end, __len = function() return 4 end}), '+')",
      "return table.concat(setmetatable({}, {__len = function() return 2.5 end}))",
      "return table.move({1, 2, 3}, 1, 3, 2)",
      "return table.move({1, 2, 3}, 2, 3, 1)",
      "return table.move({1, 2, 3}, 1, 3, 1, {})",
      "return table.move({1, 2, 3}, 1, 0, 5)",
      "return table.move({1, 2, 3}, 1, 3, 3)",
      "local t = {1, 2, 3} return table.move(t, 1, 3, 2, t)",
      "return table.move({}, 1, math.maxinteger, 2)",
      "return table.move({}, -1, math.maxinteger, 2)",
      "return table.move({}, 1, 10, math.maxinteger)",
      "return table.move({}, 1, 1, math.maxinteger)",
      "return table.move({}, 1, 2)",
      "return table.move(1, 1, 2, 3)",
      "return table.move({1}, 1, 1, 1, 7)",
      "local log = {} local src = setmetatable({}, {__index = function(t, k) log[#log+1] = 'get' .. k return k end}) "
      "local dst = setmetatable({}, {__newindex = function(t, k, v) log[#log+1] = 'set' .. k .. '=' .. v end}) "
      "table.move(src, 1, 3, 2, dst) return log",
      "local log = {} local t = setmetatable({}, {__index = function(t, k) log[#log+1] = 'get' .. k return k end, "
      "__newindex = function(t, k, v) log[#log+1] = 'set' .. k end}) table.move(t, 1, 3, 2) return log",
      "local t = {1, 2, 3} table.insert(t, 4) return t",
      "local t = {1, 2, 3} table.insert(t, 1, 0) return t",
      "local t = {1, 2, 3} table.insert(t, 4, 0) return t",
      "return table.insert({1}, 3, 0)",
      "return table.insert({1}, 0, 0)",
      "return table.insert({}, 1, 1, 1)",
      "return table.insert({})",
      "return table.insert(1, 1)",
      "return table.insert({}, 'x', 1)",
      "local t = {1, 2, 3} return table.remove(t), t",
      "local t = {1, 2, 3} return table.remove(t, 1), t",
      "local t = {} return table.remove(t), t",
      "local t = {} return table.remove(t, 0), t",
      "local t = {1} return table.remove(t, 2), t",
      "return table.remove({}, 5)",
      "return table.remove({1, 2}, -1)",
      "return table.remove(setmetatable({}, {__len = function() return 'x' end}))",
      "local t = {3, 1, 2} table.sort(t) return t",
      "local t = {3, 1, 2} table.sort(t, function(a, b) return a > b end) return t",
      "local t = {'b', 'a', 'c'} table.sort(t) return t",
      "return table.sort({1, 'a'})",
      "return table.sort({1, 2}, 3)",
      "return table.sort(setmetatable({}, {__len = function() return 2^40 end}))",
      "return table.sort(5)",
      // left to the library, each bounded by its arguments: widths and precisions of two digits,
      // slices of a string, results on the stack
      "return string.format('%100d', 1)",
      "return #string.format('%99.99f', -1e308)",
      "return string.format('%-99s|', 'x')",
      "return table.unpack({}, 1, 1e7)",
      "return string.byte(string.rep('x', 10), 1, -1)",
      "return utf8.len(string.rep('\\u{7FF}', 1000))",
      "return utf8.offset('abc', 1e9)",
      "local t = {5, 3, 8, 1, 9, 2} table.sort(t, function(a, b) return true end) return t",
      "local t = {} for i = 1, 200 do t[i] = (i * 7919) % 211 end table.sort(t, function(a, b) return a <= b end) return t",
      "local t = {} for i = 1, 40000 do t[i] = (i * 7919) % 40009 end table.sort(t) return t[1], t[2], t[40000]",
      "local t = {} for i = 1, 40000 do t[i] = (i * 7919) % 40009 end table.sort(t, function(a, b) return a > b end) "
      "return t[1], t[20000], t[40000]",
      "local t = {} for i = 1, 40000 do t[i] = i end table.sort(t, function(a, b) return true end) return t[1]",
      "local t = {} for i = 1, 40000 do t[i] = i % 3 == 0 and 'x' or i end table.sort(t) return t[1]",
      "local t = {} for i = 1, 20000 do t[i] = i end table.sort(t, function(a, b) error('no ' .. a) end)",
      "local calls = 0 local data = {4, 2, 3, 1} local t = setmetatable({}, {__len = function() calls = calls + 1 return 4 end, "
      "__index = data, __newindex = data}) table.sort(t) return calls, data",
      "local data = {4, 2, 3, 1} local t = setmetatable({}, {__len = function() return 4 end, __index = data, "
      "__newindex = function(t, k, v) data[k] = v end}) table.sort(t, function(a, b) return a > b end) return data",
      "local data = {4, 2, 3, 1} local t = setmetatable({}, {__len = function() return 4 end, __index = data, "
      "__newindex = data}) table.sort(t, function(a, b) return true end) return data",
      "local t = setmetatable({}, {__len = function() return 2^31 - 1 end}) table.sort(t)",
  };
  for (const char* code : cases) ExpectSame(code);
}

// A single string.find runs no further Lua instruction until it returns, so the limit has to be
// noticed inside the search itself. If it were not, this test would hang rather than fail.
TEST_F(BoundedLibraries, EightNestedLazyRepetitionsEndWithTheCallLimitErrorOnTheRealClock) {
  // Eight nested lazy repetitions that can never match: about 5000^8 ways to try.
  domain->SetCallLimit(0.2);
  const std::string message =
      CallOnce("local s = string.rep('a', 5000) result = string.find(s, '.-.-.-.-.-.-.-.-b')");
  EXPECT_NE(message.find("script stopped: a script call ran longer than the script-call-limit of 0.2 seconds"),
            std::string::npos)
      << message;
  // The stopped call must not leave the domain in a stopped state: a new call gets its own time
  // and runs to its end.
  EXPECT_EQ(CallOnce("result = string.find('ab', 'b')"), "finished");
}

// Each entry spends its time inside a C function, in a different loop of it. The counts of 1 << 62
// are large enough never to finish yet pass the argument checks, where math.maxinteger would be
// refused as a wrap around. Likewise 2^31 - 2 is the greatest length table.sort accepts.
TEST_F(BoundedLibraries, LongCCallsEndWithTheCallLimitError) {
  // Each look at the watchdog advances its clock by a millisecond: a limit of 0.2 s is passed at
  // the 200th look, whichever call is running.
  double now = 0;
  // The clock holds now by reference, so the loop below can set it back for each case. With
  // counted looks instead of real time, the outcome does not depend on the speed of the machine.
  domain->SetWatchdogClock([&now] { return now += 0.001; });
  domain->SetCallLimit(0.2);
  // Not every entry is endless, so looks must also come often enough. With 5000 opening brackets
  // the first %b() fails at each start after scanning to the end, about 5000 * 5000 / 2 = 12.5
  // million bytes in all, which must contain some 200 looks, or one per 62,500 bytes. The plain
  // search compares 2^20 equal bytes at each of 2^20 starts before the b fails. As metamethods,
  // rawlen answers 0 for each index and rawequal accepts a write without storing it, both without
  // Lua code.
  const char* runaways[] = {
      "local s = string.rep('a', 5000) result = string.find(s, '(.-)(.-)(.-)(.-)(.-)(.-)(.-)(.-)%1b')",
      "local s = string.rep('a', 5000) result = string.match(s, string.rep('a*', 8) .. 'b')",
      "local s = string.rep('a', 5000) result = string.gsub(s, '.-.-.-.-.-.-.-.-b', '')",
      "local s = string.rep('a', 5000) for m in string.gmatch(s, '.-.-.-.-.-.-.-.-b') do end",
      "local s = string.rep('(', 5000) result = string.find(s, '%b()%b()%b()%b()%b()%b()%b()%b()x')",
      "local s = string.rep('a', 5000) result = string.find(s, '[' .. string.rep('b', 4000) .. ']*.-.-.-.-.-.-.-b')",
      "local s = string.rep('a', 1 << 20) result = string.find(s .. s, s .. 'b', 1, true)",
      "result = table.move({}, 1, 1 << 62, 2)",
      "result = table.move({}, 1, 1 << 62, 2, {})",
      "local t = setmetatable({}, {__len = function() return 1 << 62 end}) table.insert(t, 1, 'x')",
      "local t = setmetatable({}, {__len = function() return 1 << 62 end}) table.remove(t, 1)",
      "local t = setmetatable({}, {__len = function() return 1 << 62 end, __index = rawlen}) result = table.concat(t, '')",
      "result = table.concat(setmetatable({}, {__index = rawlen}), '', 1, 1 << 62)",
      // every element and every comparison a C function: no Lua instruction for 2^31 log 2^31 steps
      "table.sort(setmetatable({}, {__len = function() return 2^31 - 2 end, __index = rawlen, __newindex = rawequal}))",
      "table.sort(setmetatable({}, {__len = function() return 2^31 - 2 end, __index = rawlen, __newindex = rawequal}), rawequal)",
      // a C reader that never ends: one numeral growing without a Lua instruction
      "result = load(os.time)",
  };
  for (const char* code : runaways) {
    // Starts each case from the same clock reading, so that a case does not depend on how many
    // looks the earlier ones took.
    now = 0;
    const std::string message = CallOnce(code);
    EXPECT_NE(message.find("script stopped: a script call ran longer than the script-call-limit of 0.2 seconds"),
              std::string::npos)
        << code << ": " << message;
    // The domain goes on.
    EXPECT_EQ(CallOnce("result = string.rep('ab', 2)"), "finished") << code;
  }
}

// The expected result is written out because the plain state cannot be asked: the standard
// string.rep finds a total of 0 bytes, passes its size check and then loops up to 2^63 - 1 times
// copying nothing. The limit turns such a loop into a failure instead of a hang.
TEST_F(BoundedLibraries, RepeatingNothingEndsAtOnceWithTheEmptyString) {
  domain->SetCallLimit(0.2);
  const char* calls[] = {
      "string.rep('', math.maxinteger)",
      "string.rep('', math.maxinteger, '')",
      "string.rep('', 1 << 62)",
  };
  for (const char* call : calls) {
    EXPECT_EQ(CallOnce(std::string("result = #") + call), "finished") << call;
    // An empty chunk changes nothing, so Eval returns the text of the global result that the call
    // before it set.
    EXPECT_EQ(Eval(*domain, ""), "0") << call;
  }
}

TEST_F(BoundedLibraries, HugeResultsAreRefusedByTheMemoryBudget) {
  // The limit is set relative to what the domain already uses, so the cases have 8 MiB to work
  // with however much the libraries take.
  domain->SetMemoryLimit(domain->MemoryUsed() + 8 * 1024 * 1024);
  struct Case {
    const char* code;
    const char* function;
    const char* size;
  };
  // The sizes are the full lengths of the results, which shows that they are worked out before
  // building starts. 'ab' repeated 2^28 times takes 536870912 bytes and the 2^28 - 1 separators
  // 268435455 more, 805306367 together. Both requests pass the standard size check, so it is the
  // budget that refuses them.
  const Case cases[] = {
      {"result = string.rep('x', 1 << 30)", "string.rep", "1073741824"},
      {"result = string.rep('ab', 1 << 28, ',')", "string.rep", "805306367"},
  };
  for (const Case& c : cases) {
    // If a case were not refused, CallOnce would return "finished", which contains neither the
    // function's name nor the size, and both checks would fail.
    const std::string message = CallOnce(c.code);
    EXPECT_NE(message.find(c.function), std::string::npos) << c.code << ": " << message;
    EXPECT_NE(message.find(c.size), std::string::npos) << c.code << ": " << message;
  }
  // Growing results are refused as they pass the budget.
  const char* growing[] = {
      "local t = {} for i = 1, 64 do t[i] = string.rep('x', 1 << 16) end "
      "local parts = {} for i = 1, 200 do parts[i] = t[1 + i % 64] end result = table.concat(parts)",
      "local s = string.rep('x', 1 << 20) result = string.gsub(s, 'x', 'yyyyyyyyyyyy')",
  };
  // The inputs fit in the 8 MiB but the results do not: 200 parts of 65536 bytes make 12.5 MiB
  // from 4 MiB of source strings, and gsub turns 1 MiB into 12 MiB. Only the word memory is looked
  // for, since the size at which a growing buffer is refused depends on how it grows.
  for (const char* code : growing) {
    const std::string message = CallOnce(code);
    EXPECT_NE(message.find("memory"), std::string::npos) << code << ": " << message;
  }
  // A 1 MiB string fits the same budget, so the refusals have not used it up for good.
  EXPECT_EQ(CallOnce("result = #string.rep('x', 1 << 20)"), "finished");
}

TEST_F(BoundedLibraries, ChunksReadFromAFunctionLoadAsBefore) {
  // The pieces join to "return 40 + 2", with the numeral 40 split between two of them, so the
  // reader's pieces must be lexed as one stream. The fourth call returns nil, which ends the
  // chunk.
  EXPECT_EQ(Eval(*domain, "local parts = {'return ', '4', '0 + 2'} local i = 0 "
                          "result = load(function() i = i + 1 return parts[i] end)()"),
            "42");
  // The message comes first (the domain's handler adds the traceback of a failed read).
  const auto firstLine = [](const std::string& text) { return text.substr(0, text.find('\n')); };
  // load reports a failing reader through its second result and does not raise, so select(2, ...)
  // picks out the message.
  EXPECT_EQ(firstLine(Eval(*domain, "result = select(2, load(function() return {} end))")),
            "reader function must return a string");
  // The position is that of the reader function in the calling chunk, test:1, and not the name
  // =reader given to the chunk being loaded.
  EXPECT_EQ(firstLine(Eval(*domain, "result = select(2, load(function() error('no chunk') end, '=reader'))")),
            "test:1: no chunk");
  // The escape character, 27, begins the signature of a precompiled chunk. No mode is passed here,
  // so text only is the domain's default, where the standard load accepts both kinds; the expected
  // text is therefore written out instead of compared with the plain state.
  EXPECT_EQ(Eval(*domain, "result = select(2, load(string.char(27) .. 'Lua'))"),
            "attempt to load a binary chunk (mode is 't')");
}

}  // namespace
