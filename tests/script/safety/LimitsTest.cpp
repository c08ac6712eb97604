// The watchdog and the memory budget: runaway and greedy script code is stopped with a script
// error however it hides (pcall, xpcall, coroutines, routines), and the domain goes on afterwards.
#include <gmock/gmock.h>

#include "platform/script/ScriptComponent.h"
#include "tests/script/safety/SafetyTestSupport.h"

namespace {
struct Limits : SafetyDomain {
  double now = 0;
  void SetUp() override {
    SafetyDomain::SetUp();
    // Each watchdog check (one per thousand instructions) advances this clock by 1 ms.
    domain->SetWatchdogClock([this] { return now += 0.001; });
    domain->SetCallLimit(1.0);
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
    const std::string message = CallOnce(code);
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
  // About 400 thousand instructions: 0.4 s on the watchdog clock.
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
    function Spinner:Tick() while true do pcall(function() while true do end end) end end
    SceneObject.new("spinner"):AddComponent(Safety.Spinner)
    runner:Run(function() coroutine.yield() while true do pcall(function() while true do end end) end end)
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
              ::testing::AllOf(::testing::StartsWith("false: not enough memory"), ::testing::HasSubstr("string.rep"),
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
