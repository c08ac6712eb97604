#pragma once
// A game-scene domain with the whole host API on a manual-clock engine, and helpers that run one
// piece of script code at top level, inside a routine and inside a wrapped coroutine.
#include <lauxlib.h>
#include <lua.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "script/ILEntrance.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/ScriptTestSupport.h"

struct SafetyDomain : ::testing::Test {
  TestEngine test;
  std::shared_ptr<ScriptDomain> domain;
  int exceptionsBefore = 0;

  void SetUp() override {
    domain = ScriptDomain::Create();
    ILEntrance::RegisterHostApi(*domain);
    // A script component whose routines run the code under test.
    domain->LoadModule(R"(
      local Runner = class("Safety.Runner")
      function Runner:Run(fn) self:StartRoutine(fn) end
      runnerObject = SceneObject.new("runner")
      runner = runnerObject:AddComponent(Safety.Runner)
    )", "safety");
  }

  // The global `result` as text after `code` ran in the given way: "top" runs it as a chunk,
  // "routine" inside self:StartRoutine of a script component (and the frames it waits for),
  // "wrap" inside coroutine.wrap.
  std::string RunIn(const std::string& how, const std::string& code) {
    Eval(*domain, "result = nil");
    const std::string body = "local function body()\n" + code + "\nend\n";
    if (how == "top") {
      Eval(*domain, body + "body()");
    } else if (how == "routine") {
      Eval(*domain, body + "runner:Run(body)");
      for (int i = 0; i < 3; ++i) test.Step();
    } else {
      Eval(*domain, body + "coroutine.wrap(body)()");
    }
    return Eval(*domain, "");
  }
};
