// Line breaking of labels under the fixed metric (every code point 0.5 x fontSize wide).
#include <gtest/gtest.h>

#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "tests/support/UITestSupport.h"

namespace {

std::vector<std::string> Lines(const TextLayoutResult& r, const std::string& source) {
  // Rebuild each line's text from its code points (ASCII and CJK only in these cases).
  std::vector<std::string> out;
  for (const TextLine& line : r.lines) {
    std::u32string cps;
    for (const PlacedGlyph& g : line.glyphs) cps.push_back(g.codePoint);
    std::string utf8;
    // Non-ASCII characters all turn into the same one, so the expected lines check how many there
    // are and where they break, not which they are.
    for (char32_t c : cps) {
      if (c < 0x80) {
        utf8.push_back(static_cast<char>(c));
      } else {
        utf8 += "\xE4\xB8\x80";  // any CJK character shows as 一
      }
    }
    out.push_back(utf8);
  }
  static_cast<void>(source);
  return out;
}

struct WrapCase {
  const char* name;
  const char* text;
  float width;  // 0: no wrapping
  std::vector<std::string> lines;
};

TEST(TextLayout, LinesBreakAtNewlinesAndWordsOrCjkCharactersThatCrossTheWidth) {
  // Size 20: each code point is 10 wide.
  const WrapCase cases[] = {
      {"newlines only", "ab\ncd", 0, {"ab", "cd"}},
      {"fits", "ab cd", 50, {"ab cd"}},
      {"word moves down, the space is dropped", "ab cd", 40, {"ab", "cd"}},
      {"long word is cut", "abcdefg", 30, {"abc", "def", "g"}},
      {"cjk breaks anywhere", "一二三四五", 30, {"一一一", "一一"}},
      {"closing punctuation stays with its character", "一二三,四", 30, {"一一", "一,一"}},
      {"empty text is one line", "", 30, {""}},
  };
  for (const WrapCase& c : cases) {
    // A width of 0 in the table is passed as no limit at all, not as a limit of zero.
    const TextLayoutResult r = LayoutText(c.text, 20, 1, c.width > 0 ? std::optional<float>(c.width) : std::nullopt, nullptr);
    EXPECT_EQ(Lines(r, c.text), c.lines) << c.name;
    if (c.width > 0) {
      for (const TextLine& line : r.lines) EXPECT_LE(line.width, c.width) << c.name;
    }
  }
}

TEST(TextLayout, WrapModeUsesTheRectWidthAndChangesThePreferredHeight) {
  UIScene s;
  Text* text = UIScene::Box("label", s.root(), 0, 0, 40, 100)->AddComponent<Text>();
  text->SetFontSize(20);
  text->SetText("ab cd ef");
  EXPECT_FLOAT_EQ(text->preferredHeight(), 20) << "overflow: one line";
  text->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
  EXPECT_TRUE(text->IsLayoutDirty());
  // Each word is 20 wide and a second one would end at 50, past the rect's 40, so there are three
  // lines of 20. Unwrapped, the eight characters take 80.
  EXPECT_FLOAT_EQ(text->preferredHeight(), 60) << "wrapped into three lines";
  EXPECT_FLOAT_EQ(text->preferredWidth(), 80) << "the preferred width is the unwrapped one";
  s.Frame();
  // The six letters have four vertices each; the two spaces, dropped at the line breaks, add none.
  EXPECT_EQ(text->mesh().CurrentVertCount(), 6 * 4);
}

TEST(TextLayout, BrokenUtf8BecomesReplacementCharacters) {
  // The literal is split before the b because a hex escape takes in every hex digit that follows,
  // and b is one. Each byte of the cut-off and of the invalid sequence gives its own replacement
  // character.
  const std::u32string decoded = DecodeUtf8Lenient(std::string("a\xE4\xB8") + "b\xC0\xAF" + "\xE4\xB8\x80");
  EXPECT_EQ(decoded, (std::u32string{U'a', 0xFFFD, 0xFFFD, U'b', 0xFFFD, 0xFFFD, 0x4E00}));
}

}  // namespace
