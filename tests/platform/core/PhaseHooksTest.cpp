#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/PhaseHooks.h"

namespace {

// Hooks change the list under a pass: one removes itself (its callable must outlive the call), one
// removes a later hook of the pass, one adds a hook; a throwing hook is logged and the pass goes on.
TEST(PhaseHooks, APassSurvivesHooksThatChangeTheListAndThrow) {
  PhaseHooks hooks;
  std::vector<std::string> ran;
  std::uint64_t self = 0;
  std::uint64_t later = 0;
  std::uint64_t added = 0;
  self = hooks.Add(FramePhase::Ticks, [&, text = std::string(64, 's')] {
    hooks.Remove(self);
    ran.push_back(text.substr(0, 4));  // the captured string is read after the removal
  });
  static_cast<void>(hooks.Add(FramePhase::Ticks, [&] {
    ran.push_back("remover");
    hooks.Remove(later);
    added = hooks.Add(FramePhase::Ticks, [&] { ran.push_back("added"); });
  }));
  static_cast<void>(hooks.Add(FramePhase::Ticks, [&] {
    ran.push_back("thrower");
    throw std::runtime_error("hook failed");
  }));
  later = hooks.Add(FramePhase::Ticks, [&] { ran.push_back("later"); });
  static_cast<void>(hooks.Add(FramePhase::Input, [&] { ran.push_back("input"); }));

  const auto exceptions = Log::Count(LogType::Exception);
  hooks.Run(FramePhase::Ticks);
  EXPECT_EQ(ran, (std::vector<std::string>{"ssss", "remover", "thrower"}));
  EXPECT_EQ(Log::Count(LogType::Exception), exceptions + 1);

  ran.clear();
  hooks.Run(FramePhase::Ticks);
  EXPECT_EQ(ran, (std::vector<std::string>{"remover", "thrower", "added"})) << "added runs from the next pass on";
  EXPECT_NE(added, 0u);
}

}  // namespace
