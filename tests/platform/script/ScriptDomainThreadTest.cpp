// The script host is entered on the frame thread only: debug and sanitizer builds abort a call
// from any other thread while an engine runs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/ThreadChecker.h"
#include "tests/support/ScriptTestSupport.h"

TEST(ScriptDomainThreadDeathTest, EntryPointsAbortOffTheFrameThread) {
  if (!SHELL_THREAD_CHECKS_ON) GTEST_SKIP() << "thread checks are compiled in debug and sanitizer builds only";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* entry;
    std::function<void(ScriptDomain&)> call;
  };
  const Case cases[] = {
      {"ScriptDomain::ScriptDomain", [](ScriptDomain&) { (void)ScriptDomain::Create(); }},
      {"ScriptDomain::LoadModule", [](ScriptDomain& d) { d.LoadModule("x = 1", "t"); }},
      {"ScriptDomain::CompileModule", [](ScriptDomain& d) { (void)d.CompileModule("return 1", "t"); }},
      {"ScriptDomain::Invoke", [](ScriptDomain& d) { d.Invoke(ScriptMethod(), {}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_DEATH(
        {
          Engine engine(std::make_unique<ManualClock>());
          auto domain = NewDomain();
          std::thread([&] { c.call(*domain); }).join();
        },
        std::string(c.entry) + " called off the frame thread");
  }
  // On the frame thread the same calls run.
  Engine engine(std::make_unique<ManualClock>());
  auto domain = NewDomain();
  for (const Case& c : cases) c.call(*domain);
  EXPECT_EQ(Eval(*domain, "result = x"), "1");
}
