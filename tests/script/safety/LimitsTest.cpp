// The watchdog and the memory budget: runaway and greedy script code is stopped with a script
// error however it hides (pcall, xpcall, coroutines, routines), and the domain goes on afterwards.
#include <gmock/gmock.h>

#include "platform/script/ScriptComponent.h"
#include "tests/script/safety/SafetyTestSupport.h"

namespace {
struct Limits : SafetyDomain {
  double now = 0;
  bool ticking = false;
  void SetUp() override {
    SafetyDomain::SetUp();
    // The clock stands still unless script code calls advance(seconds), or while `ticking`, when
    // each reading moves it on by 0.4 s; the alarm looks at it every millisecond.
    domain->SetWatchdogClock([this] { return ticking ? now += 0.4 : now; }, 0.001);
    domain->SetCallLimit(1.0);
    lua_State* L = domain->State();
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, [](lua_State* L) {
      static_cast<Limits*>(lua_touserdata(L, lua_upvalueindex(1)))->now += luaL_checknumber(L, 1);
      return 0;
    }, 1);
    lua_setglobal(L, "advance");
  }
  // Runs `code` as one call from host code; the ScriptError's message, or "finished".
  std::string CallOnce(const std::string& code) {
    ScriptMethod chunk = domain->CompileModule(code, "limits");
    try {
      domain->Invoke(chunk, {});
    } catch (const ScriptError& e) {
      lastTraceback = e.Traceback();
      return e.Message();
    }
    return "finished";
  }
  std::string lastTraceback;
};
}  // namespace

TEST_F(Limits, ARunawayCallIsStoppedThroughEveryWayOfCatchingErrors) {
  const char* runaways[] = {
      "while true do end",
      "while true do pcall(function() while true do end end) end",
      "while true do xpcall(function() while true do end end, function(e) return e end) end",
      "while true do pcall(pcall, pcall, function() while true do end end) end",
      "while true do pcall(coroutine.wrap(function() while true do end end)) end",
      "while true do local co = coroutine.create(function() while true do coroutine.yield() end end) "
      "for i = 1, 100 do coroutine.resume(co) end end",
      "local t = setmetatable({}, {__index = function(t, k) while true do end end}) while true do pcall(function() return t.x end) end",
      "while true do local ok = pcall(error, {}) end",
  };
  for (const char* code : runaways) {
    ticking = true;
    const std::string message = CallOnce(code);
    ticking = false;
    EXPECT_NE(message.find("script stopped: a script call ran longer than the script-call-limit of 1 seconds"),
              std::string::npos)
        << code << ": " << message;
    EXPECT_NE(lastTraceback.find("limits:"), std::string::npos) << code << ": " << lastTraceback;
    // The next call runs normally.
    EXPECT_EQ(CallOnce("local n = 0 for i = 1, 1000 do n = n + i end result = n"), "finished") << code;
    EXPECT_EQ(Eval(*domain, ""), "500500");
  }
}

TEST_F(Limits, ALongButFiniteCallWithinTheLimitFinishes) {
  // Half the limit passes; the alarm looks every millisecond meanwhile and finds nothing due.
  EXPECT_EQ(CallOnce("advance(0.5) local n = 0 for i = 1, 3000000 do n = n + i end result = n"), "finished");
  EXPECT_EQ(Eval(*domain, ""), "4500001500000");
  EXPECT_EQ(CallOnce("local n = 0 for i = 1, 100000 do n = n + i end result = n"), "finished");
  EXPECT_EQ(Eval(*domain, ""), "5000050000");
  domain->SetCallLimit(0);  // no limit
  EXPECT_EQ(CallOnce("local n = 0 for i = 1, 1000000 do n = n + 1 end result = n"), "finished");
}

TEST_F(Limits, ARunawayRoutineOrTickIsStoppedAndTheFrameLoopGoesOn) {
  Eval(*domain, R"(
    local Ticker = class("Safety.Ticker")
    function Ticker:Tick() ticks = (ticks or 0) + 1 end
    SceneObject.new("ticker"):AddComponent(Safety.Ticker)
    local Spinner = class("Safety.Spinner")
    function Spinner:Tick() advance(2) while true do pcall(function() while true do end end) end end
    SceneObject.new("spinner"):AddComponent(Safety.Spinner)
    runner:Run(function() coroutine.yield() advance(2) while true do pcall(function() while true do end end) end end)
  )");
  const auto exceptions = Log::Count(LogType::Exception);
  test.Step();
  test.Step();
  test.Step();
  EXPECT_EQ(Eval(*domain, "result = ticks"), "3");
  // The spinner's three ticks and the routine once.
  EXPECT_EQ(Log::Count(LogType::Exception) - exceptions, 4u);
}

TEST_F(Limits, AGreedyScriptGetsOneMemoryErrorAndTheDomainGoesOn) {
  domain->SetCallLimit(0);
  domain->SetMemoryLimit(domain->MemoryUsed() + 8 * 1024 * 1024);
  // string.rep asks the budget before it allocates, and its refusal names it and the size.
  EXPECT_THAT(Eval(*domain, "local ok, e = pcall(function() local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 100) .. i end end) "
                            "result = tostring(ok) .. ': ' .. tostring(e)"),
              ::testing::AllOf(::testing::StartsWith("false: "), ::testing::HasSubstr("not enough memory")));
  EXPECT_THAT(Eval(*domain, "local ok, e = pcall(string.rep, 'x', 1e9) result = tostring(ok) .. ': ' .. tostring(e)"),
              ::testing::AllOf(::testing::StartsWith("false: test:1: not enough memory"), ::testing::HasSubstr("string.rep"),
                               ::testing::HasSubstr("1000000000")));
  // Unprotected, it reaches the host as one ScriptError that says it once.
  const std::string unprotected = CallOnce("local s = string.rep('x', 1e9)");
  EXPECT_THAT(unprotected, ::testing::HasSubstr("not enough memory"));
  EXPECT_EQ(unprotected.find("not enough memory"), unprotected.rfind("not enough memory"));
  // The budget's use is what the collector counts.
  Eval(*domain, "collectgarbage() collectgarbage() result = collectgarbage('count')");
  const double counted = std::stod(Eval(*domain, "result = collectgarbage('count')")) * 1024;
  EXPECT_NEAR(static_cast<double>(domain->MemoryUsed()), counted, 64 * 1024);
  EXPECT_GT(domain->MemoryPeak(), domain->MemoryUsed());
  EXPECT_EQ(Eval(*domain, "result = #string.rep('y', 1000)"), "1000");
}

TEST_F(Limits, AHugeTimeScaleDoesNotMakeAFrameRunPhysicsStepsWithoutEnd) {
  Eval(*domain, R"(
    local Physics = class("Safety.Physics")
    function Physics:FixedTick() steps = (steps or 0) + 1 end
    SceneObject.new("physics"):AddComponent(Safety.Physics)
  )");
  test.Step(0.05);
  Eval(*domain, "Time.scale = 1e30 steps = 0");
  test.Step(0.05);
  EXPECT_EQ(Eval(*domain, "result = steps"), "1000");
  // Game time that large has no room for a physics step any more: every frame stays bounded.
  Eval(*domain, "steps = 0");
  test.Step(0.05);
  EXPECT_EQ(Eval(*domain, "result = steps"), "1000");
}

TEST_F(Limits, TheRealAlarmStopsLoopsInEveryThreadAndLeavesWellBehavedCallsUnhooked) {
  // The steady clock, the alarm's own: a runaway ends when the timer goes off.
  auto real = ScriptDomain::Create();
  real->SetCallLimit(0.02);
  const char* runaways[] = {
      "while true do end",
      "coroutine.wrap(function() while true do end end)()",
      "local co = coroutine.create(function() while true do end end) coroutine.resume(co) while true do end",
      "while true do pcall(coroutine.wrap(function() local n = 0 while true do n = n + 1 end end)) end",
  };
  for (const char* code : runaways) {
    EXPECT_NE(ErrorOf(*real, code).find("script call ran longer than the script-call-limit of 0.02 seconds"),
              std::string::npos)
        << code;
  }
  // Between deadlines no thread carries a hook (a clock that stands still: nothing can be due).
  real->SetWatchdogClock([] { return 0.0; }, 1000);
  Eval(*real, "co = coroutine.create(function() coroutine.yield() end) coroutine.resume(co) result = 1");
  if (ScriptDomain::kHookWhileResting) EXPECT_GT(lua_gethookcount(real->State()), 1);
  else EXPECT_EQ(lua_gethook(real->State()), nullptr);
}

TEST_F(Limits, AMessageHandlerEnteredDuringAStopReturnsAtOnce) {
  ticking = true;
  EXPECT_NE(CallOnce("xpcall(function() while true do end end, function() while true do end end)")
                .find("script-call-limit of 1 seconds"),
            std::string::npos);
  EXPECT_NE(CallOnce("while true do xpcall(error, function(e) while true do end end) end").find("script-call-limit"),
            std::string::npos);
  ticking = false;
  // Outside a stop the handler works as before, and a yield inside xpcall still works.
  EXPECT_EQ(CallOnce("local ok, e = xpcall(error, function(e) return 'handled ' .. e end, 'x') result = tostring(ok) .. ' ' .. e"),
            "finished");
  EXPECT_EQ(Eval(*domain, ""), "false handled x");
  EXPECT_EQ(CallOnce("local co = coroutine.wrap(function() return xpcall(function() coroutine.yield(1) return 2 end, print) end) "
                     "result = co() .. ' ' .. tostring(select(2, co()))"),
            "finished");
  EXPECT_EQ(Eval(*domain, ""), "1 2");
}

TEST_F(Limits, AScriptFinalizerIsRefusedWhenItsMetatableIsSet) {
  const std::string refused = "setmetatable: a metatable with __gc is refused";
  EXPECT_NE(CallOnce("setmetatable({}, {__gc = function() while true do end end})").find(refused), std::string::npos);
  EXPECT_NE(CallOnce("local C = class('Safety.Finalized') function C:__gc() end C.new()").find(refused), std::string::npos);
  // Only the metatable's own field counts, as for Lua: an __index of its metatable is not asked.
  EXPECT_EQ(CallOnce("local mt = setmetatable({}, {__index = function() error('asked') end}) setmetatable({}, mt)"),
            "finished");
  // Everything else setmetatable does is kept.
  EXPECT_EQ(CallOnce("local t = setmetatable({}, {__index = function() return 5 end}) result = t.x"), "finished");
  EXPECT_EQ(Eval(*domain, ""), "5");
  EXPECT_NE(CallOnce("local t = setmetatable({}, {__metatable = 1}) setmetatable(t, {})").find("cannot change a protected metatable"),
            std::string::npos);
  EXPECT_NE(CallOnce("setmetatable(1, {})").find("bad argument #1 to 'setmetatable'"), std::string::npos);
}

TEST_F(Limits, DeepChainsOfClosesAndResumesEndWithAScriptError) {
  const struct {
    const char* chain;
    const char* error;
  } cases[] = {
      // Each coroutine's pending <close> closes the one before it.
      {"local prev for i = 1, 20000 do local p = prev "
       "local co = coroutine.create(function() local x <close> = setmetatable({}, {__close = function() "
       "if p then assert(coroutine.close(p)) end end}) coroutine.yield() end) "
       "coroutine.resume(co) prev = co end local ok, e = coroutine.close(prev) result = e",
       "coroutines nested too deeply"},
      // The same through the error path of wrapped coroutines.
      {"local prev for i = 1, 20000 do local p = prev "
       "local co = coroutine.wrap(function() local x <close> = setmetatable({}, {__close = function() "
       "if p then p() end end}) coroutine.yield() error('end') end) "
       "co() prev = co end local ok, e = pcall(prev) result = e",
       "stack overflow"},
      {"local function deep(n) if n == 0 then return 0 end return select(2, coroutine.resume(coroutine.create(deep), n - 1)) end "
       "result = tostring(deep(20000))",
       "stack overflow"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CallOnce(c.chain), "finished") << c.chain;
    EXPECT_NE(Eval(*domain, "").find(c.error), std::string::npos) << c.chain << ": " << Eval(*domain, "");
    EXPECT_EQ(CallOnce("local n = 0 for i = 1, 1000 do n = n + i end result = n"), "finished");
  }
}
