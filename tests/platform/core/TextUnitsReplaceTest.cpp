#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/TextUnits.h"

namespace {

TEST(TextUnitsReplace, IllFormedPartsBecomeOneReplacementEach) {
  const std::string r = "\xEF\xBF\xBD";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain ascii text, long enough for the fast path", "plain ascii text, long enough for the fast path"},
      {"漢字 ✓ 🎮", "漢字 ✓ 🎮"},
      {"a\xff" "b", "a" + r + "b"},
      {"\x80\x80", r + r},                      // two stray continuation bytes
      {"\xE4\xB8", r},                          // a truncated sequence is one part
      {"\xE4\xB8" "x", r + "x"},
      {"\xE0\x80\x80", r + r + r},              // overlong: E0 cannot take 80
      {"\xED\xA0\x80", r + r + r},              // an encoded surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},      // above U+10FFFF
      {"\xF0\x9F\x8E", r},                      // three of four bytes
      {"\xC0\xAF", r + r},
      {std::string("\xE4\x00", 2), r + std::string(1, '\0')},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(TextUnits::ReplaceInvalidUtf8(in), out);
    EXPECT_NO_THROW(TextUnits::FromUtf8(TextUnits::ReplaceInvalidUtf8(in)));
  }
}

}  // namespace
