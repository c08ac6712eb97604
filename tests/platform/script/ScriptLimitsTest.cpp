// The checks long C functions make: the pending stop and host allocations against the budget.
#include "platform/script/ScriptLimits.h"

#include "tests/support/ScriptTestSupport.h"

namespace {
// spin(n): n steps of a C loop that checks for the stop every step; grab(n): asks for n bytes.
int Spin(lua_State* L) {
  const lua_Integer steps = luaL_checkinteger(L, 1);
  for (lua_Integer i = 0; i < steps; ++i) script_host::CheckStop(L);
  lua_pushinteger(L, steps);
  return 1;
}
int Grab(lua_State* L) {
  script_host::CheckAllocation(L, static_cast<std::size_t>(luaL_checkinteger(L, 1)), "grab");
  lua_pushboolean(L, 1);
  return 1;
}

struct ScriptLimits : ::testing::Test {
  std::shared_ptr<ScriptDomain> domain = NewDomain();
  double now = 0;
  void SetUp() override {
    // Each reading moves the clock on by 1 ms; the alarm stays out of the way (CheckStop is tested).
    domain->SetWatchdogClock([this] { return now += 0.001; }, 1000);
    lua_State* L = domain->State();
    lua_register(L, "spin", Spin);
    lua_register(L, "grab", Grab);
  }
};
}  // namespace

TEST_F(ScriptLimits, ALongCFunctionIsStoppedAtTheLimitAndPcallCannotKeepItGoing) {
  domain->SetCallLimit(1.0);
  EXPECT_EQ(Eval(*domain, "result = spin(500)"), "500");
  EXPECT_EQ(ErrorOf(*domain, "local ok, e = pcall(spin, 1e9) while true do pcall(spin, 10) end"),
            "test:1: script stopped: a script call ran longer than the script-call-limit of 1 seconds");
  EXPECT_EQ(Eval(*domain, "result = spin(10)"), "10");
  domain->SetCallLimit(0);
  EXPECT_EQ(Eval(*domain, "result = spin(5000)"), "5000");
}

TEST_F(ScriptLimits, AnAllocationPastTheBudgetOrTheLargestIsRefusedWithItsSizeAndPosition) {
  domain->SetMemoryLimit(domain->MemoryUsed() + 1024 * 1024);
  EXPECT_EQ(Eval(*domain, "result = grab(1000)"), "true");
  EXPECT_EQ(ErrorOf(*domain, "\ngrab(2000000)").rfind(
                "test:2: not enough memory: grab of 2000000 bytes would pass the script-memory-limit (",
                0),
            0u);
  domain->SetMemoryLimit(0);
  EXPECT_EQ(Eval(*domain, "result = grab(2000000)"), "true");
  EXPECT_EQ(ErrorOf(*domain, "grab(math.maxinteger)"),
            "test:1: not enough memory: grab of " + std::to_string(static_cast<std::size_t>(INT64_MAX)) +
                " bytes is larger than the largest host allocation of 1073741824 bytes");
}
