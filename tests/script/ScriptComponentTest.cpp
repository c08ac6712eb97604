// Script component classes on scene objects through the component redirections, their life steps
// and their stepped routines.
#include <gtest/gtest.h>

#include "platform/core/Time.h"
#include "platform/script/ScriptComponent.h"
#include "script/ILEntrance.h"
#include "script/bindings/BindingTable.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/ScriptTestSupport.h"

namespace {
// Each test gets its own engine and a Lua domain whose module keeps a global journal table. The
// life step methods of Mover append to it, so the joined text shows which steps ran and in what
// order. Scene objects enter Lua through Global, scripts run through Eval, and frames pass through
// test.Step, so a journal read between two steps pins down when a life step happens. Members are
// destroyed in reverse order, so the fixture lets go of the domain before the engine goes.
struct ScriptComponents : ::testing::Test {
  TestEngine test;
  std::shared_ptr<ScriptDomain> domain;
  void SetUp() override {
    domain = ScriptDomain::Create();
    // journal is a global because later chunks read and extend it, while note is local to this
    // chunk and out of their reach. Fast adds nothing to Mover, which makes it a pure subclass for
    // the query test.
    domain->LoadModule(R"(
      journal = {}
      local function note(s) journal[#journal + 1] = s end
      local Mover = class("Game.Mover")
      function Mover:Created() note("created " .. self.sceneObject.name) end
      function Mover:Started() note("started") end
      function Mover:Tick() self.ticks = (self.ticks or 0) + 1 end
      function Mover:Destroying() note("destroying") end
      function Mover:Ping(v) note("ping " .. tostring(v)) end
      local Fast = class("Game.Fast", Mover)
      class("Game.Other")
    )", "components");
    ILEntrance::SetupRedirections(*domain);
    InstallBindingTable(*domain);
  }
  // Overwrites the global result. An empty journal reads as an empty string and not as "nil",
  // because table.concat of an empty table gives "".
  std::string Journal() { return Eval(*domain, "result = table.concat(journal, ', ')"); }
  // The handle is pushed and lua_setglobal pops it again, so the Lua stack stays level.
  void Global(const char* name, Object* object) {
    domain->Push(Value(Handle<Object>(object)));
    lua_setglobal(domain->State(), name);
  }
};
}  // namespace

TEST_F(ScriptComponents, AddingToAnActiveObjectRunsCreatedOnceFromTheHandler) {
  Global("obj", SceneObject::Create("active"));
  // m is written without local, so it stays a global for the tick check in a later chunk. The
  // metatable comparison shows that AddComponent hands back the script instance itself.
  EXPECT_EQ(Eval(*domain, "m = obj:AddComponent(Game.Mover) result = getmetatable(m) == Game.Mover"), "true");
  // No step has run yet: Created happens inside AddComponent.
  EXPECT_EQ(Journal(), "created active");
  test.Step();
  test.Step();
  EXPECT_EQ(Journal(), "created active, started");
  // Two steps give two ticks, so the step that runs Started also runs the first Tick.
  EXPECT_EQ(Eval(*domain, "result = m.ticks"), "2");
  // Messages by name reach the instance.
  const Value args[] = {Value(5)};
  // The 5 arrives as a Lua integer; a float would be journalled as "ping 5.0".
  EXPECT_TRUE(SceneObject::Find("active")->SendMessage("Ping", args));
  test.engine->Destroy(SceneObject::Find("active"));
  test.Step();
  EXPECT_EQ(Journal(), "created active, started, ping 5, destroying");
}

TEST_F(ScriptComponents, AddingToAnInactiveObjectWaitsForActivation) {
  SceneObject* inactive = SceneObject::Create("sleeper");
  // Must come before AddComponent, or Created would run at once.
  inactive->SetActive(false);
  Global("obj", inactive);
  Eval(*domain, "obj:AddComponent(Game.Mover)");
  EXPECT_EQ(Journal(), "");
  inactive->SetActive(true);
  // Created runs inside SetActive(true). Started is absent because no step has passed.
  EXPECT_EQ(Journal(), "created sleeper");
}

TEST_F(ScriptComponents, QueriesMatchTheExactScriptClass) {
  SceneObject* root = SceneObject::Create("root");
  SceneObject* child = SceneObject::Create("child", &root->transform());
  SceneObject* hidden = SceneObject::Create("hidden", &root->transform());
  hidden->SetActive(false);
  Global("root", root);
  Global("child", child);
  Global("hidden", hidden);
  Eval(*domain, R"(
    fast = root:AddComponent(Game.Fast)
    inChild = child:AddComponent(Game.Mover)
    inHidden = hidden:AddComponent(Game.Mover)
  )");
  // Plain GetComponentsInTree(Game.Mover) counts only the child: root holds a Fast, and hidden is
  // inactive. Passing true lets hidden in, which makes 2. Asking for ScriptComponent counts the
  // host components whatever their script class, hence 3.
  const struct {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"root:GetComponent(Game.Fast) == fast", "true"},
      {"root:GetComponent(Game.Mover)", "nil"},  // a subclass instance does not match its base
      {"root:GetComponent(Game.Other)", "nil"},
      {"root:GetComponentInTree(Game.Mover) == inChild", "true"},
      {"#root:GetComponentsInTree(Game.Mover)", "1"},
      {"#root:GetComponentsInTree(Game.Mover, true)", "2"},
      {"root:GetComponentInTree(Game.Other)", "nil"},
      {"#root:GetComponentsInTree(Game.Other)", "0"},
      {"root:GetComponent(Transform) == root.transform", "true"},
      {"root:GetComponent(ScriptComponent) ~= nil", "true"},
      {"#root:GetComponentsInTree(ScriptComponent, true)", "3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Eval(*domain, std::string("result = ") + c.expression), c.expected) << c.expression;
  }
}

TEST_F(ScriptComponents, OperationsOnDestroyedObjectsAreScriptErrors) {
  SceneObject* doomed = SceneObject::Create("doomed");
  Global("obj", doomed);
  // The global obj still holds its handle after this, so each call below starts from a handle
  // whose object is gone.
  test.engine->DestroyImmediate(doomed);
  for (const char* code : {"obj:AddComponent(Game.Mover)", "obj:GetComponent(Game.Mover)",
                           "obj:GetComponentInTree(Game.Mover)", "obj:GetComponentsInTree(Game.Mover)"}) {
    EXPECT_NE(ErrorOf(*domain, code).find("destroyed"), std::string::npos) << code;
  }
  // The handlers check their receiver themselves, so a call through the class table with another
  // receiver is a null reference too.
  EXPECT_NE(ErrorOf(*domain, "local get = SceneObject.new('live').GetComponent get(Vector3.new(0, 0, 0), Game.Mover)")
                .find("NullReferenceException: the receiver is not a scene object"),
            std::string::npos);
}

// Created starts the routine during AddComponent, so its first part runs at frame 0, before any
// step. Each yield then tries one kind of wait: a bare yield for the next frame, a time, a table
// polled through IsDone until it answers true on the third poll, and the end of the frame.
TEST_F(ScriptComponents, RoutinesWaitFramesTimeAndOperations) {
  Global("obj", SceneObject::Create("runner"));
  Eval(*domain, R"(
    local R = class("Game.Runner")
    function R:Created()
      self:StartRoutine(function()
        note = function(s) journal[#journal + 1] = s end
        note("begin " .. Time.frame)
        coroutine.yield()
        note("next " .. Time.frame)
        coroutine.yield(Wait.Seconds(0.1))
        note("after seconds " .. Time.frame)
        local op = { polls = 0 }
        function op:IsDone() self.polls = self.polls + 1 return self.polls >= 3 end
        coroutine.yield(op)
        note("operation done " .. Time.frame)
        coroutine.yield(Wait.EndOfFrame())
        error("routine failed on purpose")
      end)
    end
    obj:AddComponent(Game.Runner)
  )");
  // Opened after AddComponent, so the error must come from a part of the routine that the steps
  // resume.
  LogCapture capture;
  // One step for the bare yield, about five for 0.1 seconds at 0.02 each and up to three for the
  // polls make nine, which leaves room for the last wait and the error.
  for (int i = 0; i < 12; ++i) test.Step(0.02);
  const std::string journal = Journal();
  // rfind with position 0 tests for a prefix. The frame after the timed wait is left open, since
  // adding up 0.02 in floating point may need one step more.
  EXPECT_EQ(journal.rfind("begin 0, next 1, after seconds ", 0), 0u) << journal;
  EXPECT_NE(journal.find("operation done"), std::string::npos) << journal;
  EXPECT_TRUE(capture.Contains("routine failed on purpose")) << "the error ends the routine and is logged";
  // Neither the resumed routine nor its failure may leave values on the main stack.
  EXPECT_EQ(lua_gettop(domain->State()), 0);
}

TEST_F(ScriptComponents, ARoutineYieldingSomethingElseIsAClearError) {
  Global("obj", SceneObject::Create("bad"));
  // Opened before the script runs, because the routine already yields 42 inside AddComponent; the
  // message is caught whether it is logged there or in the step.
  LogCapture capture;
  Eval(*domain, R"(
    local R = class("Game.Bad")
    function R:Created() self:StartRoutine(function() coroutine.yield(42) end) end
    obj:AddComponent(Game.Bad)
  )");
  test.Step();
  EXPECT_TRUE(capture.Contains("a script routine yielded a number value")) << capture.Lines().size();
}
