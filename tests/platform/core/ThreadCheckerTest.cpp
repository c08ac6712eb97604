/*
 * Tests the checker that ties an object to one thread, first alone and then as the shared frame
 * thread checker that a running engine binds. Helper threads are joined before their results are
 * read, so the outcomes do not depend on timing. The last test shows that engine entry points
 * abort when called from a thread other than the engine's.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/core/ThreadChecker.h"
#include "tests/support/EngineTestSupport.h"

namespace {

bool PassesOn(const ThreadChecker& checker, bool otherThread) {
  if (!otherThread) return checker.CalledOnValidThread();
  bool passes = false;
  // The join comes before the read of passes, which both threads share by reference.
  std::thread([&] { passes = checker.CalledOnValidThread(); }).join();
  return passes;
}

void OnOtherThread(const std::function<void()>& work) { std::thread(work).join(); }

}  // namespace

TEST(ThreadCheckerTest, OwnerPassesOthersFailDetachedLetsEveryonePass) {
  ThreadChecker bound;
  EXPECT_TRUE(PassesOn(bound, false));
  EXPECT_FALSE(PassesOn(bound, true));

  // A default thread id stands for no thread, which leaves the checker detached.
  ThreadChecker detached{std::thread::id()};
  EXPECT_TRUE(PassesOn(detached, false));
  EXPECT_TRUE(PassesOn(detached, true));

  // Bound from another thread: this one no longer passes.
  OnOtherThread([&] { detached.BindToCurrentThread(); });
  EXPECT_FALSE(PassesOn(detached, false));
  detached.BindToCurrentThread();
  EXPECT_TRUE(PassesOn(detached, false));
  EXPECT_FALSE(PassesOn(detached, true));
  bound.Detach();
  EXPECT_TRUE(PassesOn(bound, true));
}

TEST(ThreadCheckerTest, TheFrameThreadIsTheEnginesWhileItRuns) {
  // Expects that no engine is alive when the test starts, since the checker is shared.
  EXPECT_TRUE(PassesOn(FrameThreadChecker(), true)) << "no engine: nothing is checked";
  {
    TestEngine t;
    EXPECT_TRUE(PassesOn(FrameThreadChecker(), false));
    EXPECT_FALSE(PassesOn(FrameThreadChecker(), true));
  }
  EXPECT_TRUE(PassesOn(FrameThreadChecker(), true)) << "the engine is gone";

  // An engine started on another thread makes that one the frame thread for its life.
  OnOtherThread([] {
    TestEngine t;
    EXPECT_TRUE(PassesOn(FrameThreadChecker(), false));
    t.Step();
  });
  // That engine ended with its thread's work, so the checker is detached again and this thread
  // passes.
  EXPECT_TRUE(PassesOn(FrameThreadChecker(), false));
}

TEST(ThreadCheckerDeathTest, EngineEntryPointsAbortOffTheFrameThread) {
  if (!SHELL_THREAD_CHECKS_ON) GTEST_SKIP() << "thread checks are compiled in debug and sanitizer builds only";
  // The threadsafe style starts the test binary afresh for the child, which matters because the
  // statement starts threads of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* entry;
    std::function<void(TestEngine&)> call;
  };
  const Case cases[] = {
      {"Engine::RunFrame", [](TestEngine& t) { t.engine->RunFrame(); }},
      {"Engine::Destroy", [](TestEngine& t) { t.engine->Destroy(SceneObject::Create("victim")); }},
      {"Engine::DestroyImmediate", [](TestEngine& t) { t.engine->DestroyImmediate(SceneObject::Create("victim")); }},
      {"Engine::LoadScene", [](TestEngine& t) { t.engine->LoadScene("nowhere"); }},
      {"Engine::AddPhaseHook", [](TestEngine& t) { PhaseHook hook = t.engine->AddPhaseHook(FramePhase::Input, [] {}); }},
      {"Engine::Quit", [](TestEngine& t) { t.engine->Quit(3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The engine is built inside the statement, so it exists in the child process alone and the
    // parent has none while the cases run.
    EXPECT_DEATH(
        {
          TestEngine t;
          OnOtherThread([&] { c.call(t); });
        },
        std::string(c.entry) + " called off the frame thread");
  }
  // The same calls on the frame thread are fine (LoadScene of an unknown name throws instead).
  TestEngine t;
  t.engine->RunFrame();
  t.engine->Destroy(SceneObject::Create("victim"));
  t.engine->DestroyImmediate(SceneObject::Create("victim"));
  EXPECT_THROW(t.engine->LoadScene("nowhere"), std::invalid_argument);
  { PhaseHook hook = t.engine->AddPhaseHook(FramePhase::Input, [] {}); }
  t.engine->Quit(3);
  EXPECT_EQ(t.engine->ExitCode(), 3);
}
