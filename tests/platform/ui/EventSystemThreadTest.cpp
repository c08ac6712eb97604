// The UI is entered on the frame thread only: debug and sanitizer builds abort event dispatch,
// raycasts and canvas rebuilds called from any other thread.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/core/ThreadChecker.h"
#include "tests/support/UITestSupport.h"

TEST(UIThreadDeathTest, EntryPointsAbortOffTheFrameThread) {
  if (!SHELL_THREAD_CHECKS_ON) GTEST_SKIP() << "thread checks are compiled in debug and sanitizer builds only";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* entry;
    std::function<void(UIScene&)> call;
  };
  const Case cases[] = {
      {"EventSystem::Process", [](UIScene& s) { s.events->Process(); }},
      {"EventSystem::RaycastAll", [](UIScene& s) { (void)s.events->RaycastAll({10, 10}); }},
      {"EventSystem::SetSelectedObject", [](UIScene& s) { s.events->SetSelectedObject(nullptr); }},
      {"Canvas::RebuildGraphics", [](UIScene& s) { s.canvas->RebuildGraphics(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_DEATH(
        {
          UIScene s;
          s.Frame();
          std::thread([&] { c.call(s); }).join();
        },
        std::string(c.entry) + " called off the frame thread");
  }
  UIScene s;
  s.Frame();
  for (const Case& c : cases) c.call(s);
  s.events->Click(10, 10);
  s.Frame();
}
