// A script state machine advanced by the host runner each frame until it is done.
#include "platform/lang/StateMachineRunner.h"
#include "script/adapters/IAsyncStateMachineAdapter.h"
#include "tests/support/AdapterTestSupport.h"
#include "tests/support/EngineTestSupport.h"

namespace {

struct Machines : ::testing::Test {
  TestEngine engine;
  std::shared_ptr<ScriptDomain> domain = RegisteredDomain(R"(
    local Countdown = class("Game.Countdown", nil, IAsyncStateMachine)
    function Countdown:ctor(runner, steps) self.runner, self.left, self.log = runner, steps, {} end
    function Countdown:SetStateMachine(m) self.attached = (m == self) end
    function Countdown:MoveNext()
      self.log[#self.log + 1] = self.left
      if self.left == 0 then self.runner:SetResult() return end
      self.left = self.left - 1
    end
    local Failing = class("Game.Failing", nil, IAsyncStateMachine)
    function Failing:MoveNext() self.n = (self.n or 0) + 1; if self.n == 2 then error("step two broke") end end
    function start(runner, machine) runner:Run(machine) end
  )");
  SceneObject* holder = SceneObject::Create("machines");
  StateMachineRunner* runner = holder->AddComponent<StateMachineRunner>();

  void SetUp() override {
    domain->Push(Value(Handle<Object>(runner)));
    lua_setglobal(domain->State(), "runner");
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step();
  }
};

TEST_F(Machines, TheRunnerAdvancesOncePerFrameUntilTheMachineSetsItsResult) {
  Eval(*domain, "machine = Game.Countdown.new(runner, 3); start(runner, machine)");
  EXPECT_EQ(runner->Steps(), 1);  // started at once
  EXPECT_EQ(Eval(*domain, "result = machine.attached"), "true");
  Frames(2);
  EXPECT_EQ(runner->Steps(), 3);
  EXPECT_FALSE(runner->IsCompleted());
  Frames(5);
  EXPECT_EQ(runner->state(), StateMachineRunner::State::Completed);
  EXPECT_EQ(runner->Steps(), 4);  // 3, 2, 1, 0: no advance after the result
  EXPECT_EQ(Eval(*domain, "result = table.concat(machine.log, ' ') .. ' ' .. tostring(runner.IsCompleted)"),
            "3 2 1 0 true");
}

TEST_F(Machines, AFailingAdvanceFaultsTheRunAndIsLoggedOnce) {
  LogCapture capture;
  Eval(*domain, "failing = Game.Failing.new(); start(runner, failing)");
  Frames(4);
  EXPECT_EQ(runner->state(), StateMachineRunner::State::Faulted);
  EXPECT_EQ(runner->Steps(), 2);
  EXPECT_NE(runner->Error().find("step two broke"), std::string::npos);
  EXPECT_EQ(Eval(*domain, "result = failing.n"), "2");
  int failures = 0;
  for (const std::string& line : capture.Lines()) failures += line.find("state machine failed") != std::string::npos;
  EXPECT_EQ(failures, 1);
}

}  // namespace
