/*
 * Checks the conversions between UTF-8 and UTF-16 against two small encoders that build both forms
 * from the same code points. Valid text has to convert correctly in either direction, while
 * malformed UTF-8 has to throw a FormatError whose message gives the offset of the faulty
 * sequence. Unpaired surrogates in UTF-16 are treated differently: they turn into replacement
 * characters and the conversion goes on. Many inputs vary in length and position because the
 * decoder takes ASCII eight bytes at a time.
 */
#include "platform/core/TextUnits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Errors.h"

namespace {

// Reference encoders written straight from the definitions, one code point at a time.
std::string Utf8Of(const std::vector<char32_t>& codePoints) {
  // Surrogates are not filtered out, so callers must leave out 0xD800 to 0xDFFF; such a value
  // would come out as an ill-formed three-byte sequence.
  std::string out;
  for (const char32_t cp : codePoints) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      // For 0x20AC the top four bits give E2, the middle six give 82 and the low six give AC.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::u16string Utf16Of(const std::vector<char32_t>& codePoints) {
  std::u16string out;
  for (const char32_t cp : codePoints) {
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      // For 0x1F600 the reduced value is 0xF600: its upper ten bits, 0x3D, give D83D and its lower
      // ten, 0x200, give DE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

// Gets the offset by parsing the exception's message, so the wording of the prefix is part of what
// the callers test. If the input is accepted, the failure is recorded and SIZE_MAX is returned,
// which matches no offset expected here.
std::size_t InvalidOffset(const std::string& bytes) {
  try {
    TextUnits::FromUtf8(bytes);
  } catch (const FormatError& e) {
    const std::string message = e.what();
    const std::string prefix = "invalid UTF-8 at byte ";
    EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
    return std::stoul(message.substr(prefix.size()));
  }
  ADD_FAILURE() << "accepted invalid input";
  return SIZE_MAX;
}

// The values sit on both sides of each change in encoded length and of the surrogate gap. The zero
// inside "a, 0, b" shows that length, not a terminator, ends the text.
TEST(TextUnitsDecode, BoundaryCodePointsRoundTrip) {
  const std::vector<std::vector<char32_t>> cases = {
      {},
      {0x0},
      {U'a', 0x0, U'b'},
      {0x7F, 0x80},
      {0x7FF, 0x800},
      {0xD7FF, 0xE000},
      {0xFFFD, 0xFEFF, 0xFFFF},
      {0x10000, 0x10FFFF},
      {U'x', 0x1F600, U'y', 0x4E2D, 0x00E9},
  };
  for (const auto& cps : cases) {
    const std::string utf8 = Utf8Of(cps);
    EXPECT_EQ(TextUnits::FromUtf8(utf8), Utf16Of(cps)) << testing::PrintToString(utf8);
    EXPECT_EQ(TextUnits::ToUtf8(Utf16Of(cps)), utf8) << testing::PrintToString(utf8);
  }
}

TEST(TextUnitsDecode, AgreesWithReferenceOnRandomText) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(1234);
  // Weighted towards ASCII runs so the 8-byte fast path meets every kind of boundary.
  const std::vector<std::pair<char32_t, char32_t>> ranges = {
      {0x20, 0x7E}, {0x20, 0x7E}, {0x0, 0x7F}, {0x80, 0x7FF},
      {0x800, 0xD7FF}, {0xE000, 0xFFFF}, {0x10000, 0x10FFFF}};
  for (int round = 0; round < 300; ++round) {
    std::vector<char32_t> cps(rng() % 64);
    for (char32_t& cp : cps) {
      const auto& [lo, hi] = ranges[rng() % ranges.size()];
      // The + 1 makes hi reachable: 0x20 to 0x7E gives 95 values. The ranges skip the surrogates,
      // which the reference encoders cannot handle.
      cp = lo + rng() % (hi - lo + 1);
    }
    const std::string utf8 = Utf8Of(cps);
    const std::u16string units = Utf16Of(cps);
    ASSERT_EQ(TextUnits::FromUtf8(utf8), units) << "round " << round;
    ASSERT_EQ(TextUnits::ToUtf8(units), utf8) << "round " << round;
  }
}

// The offset is that of the lead byte, even when a later byte is the one that breaks the sequence.
// Valid text before it counts in bytes: in "low surrogate" the two-byte character fills 0 and 1,
// so the error is at 2.
TEST(TextUnitsDecode, RejectsMalformedSequencesAtTheirFirstByte) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t offset;
  };
  // Literals such as "\x82" "A" are split because a hex escape would otherwise take the A as
  // another digit.
  const std::vector<Case> cases = {
      {"stray continuation", "\x80", 0},
      {"continuation after ASCII", "ab\xBF", 2},
      {"overlong 2-byte C0", "\xC0\x80", 0},
      {"overlong 2-byte C1", "\xC1\xBF", 0},
      {"overlong 3-byte", "x\xE0\x80\x80", 1},
      {"overlong 3-byte top", "\xE0\x9F\xBF", 0},
      {"overlong 4-byte", "\xF0\x80\x80\x80", 0},
      {"overlong 4-byte top", "\xF0\x8F\xBF\xBF", 0},
      {"high surrogate", "\xED\xA0\x80", 0},
      {"low surrogate", "\xC3\xA9\xED\xBF\xBF", 2},
      {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", 0},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"lead F5", "\xF5\x80\x80\x80", 0},
      {"lead FF", "\xFF", 0},
      {"lead FE", "abc\xFE", 3},
      {"truncated 2-byte at end", "abc\xC3", 3},
      {"truncated 3-byte at end", "\xE2\x82", 0},
      {"truncated 4-byte at end", "\xF0\x9F\x98", 0},
      {"3-byte cut by ASCII", "\xE2\x82" "A", 0},
      {"4-byte cut by ASCII", "\xF0\x9F\x98" "A", 0},
      {"2-byte lead then lead", "\xC3\xC3\xA9", 0},
      {"after a long ASCII run", "{\"key\": \"value\", \xC3(", 17},
      {"after a valid 4-byte", "\xF0\x9F\x98\x80\x80", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InvalidOffset(c.bytes), c.offset) << c.what;
  }
}

TEST(TextUnitsDecode, MessageNamesTheByteOffset) {
  try {
    // Seventeen ASCII bytes are two full eight-byte steps and one byte more, so the offset must
    // include what the fast path skipped.
    TextUnits::FromUtf8(std::string("0123456789abcdefg\xFF"));
    FAIL() << "accepted invalid input";
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(), "invalid UTF-8 at byte 17");
  }
}

// The fast path reads eight bytes at a time; every position of a non-ASCII character or bad byte
// relative to those eight-byte steps must decode or fail exactly as one byte at a time would.
TEST(TextUnitsDecode, EveryPositionAroundTheAsciiFastPath) {
  // Lengths up to 20 cover two full steps and a partial third; at == length puts the character
  // last.
  for (std::size_t length = 0; length <= 20; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      std::vector<char32_t> cps(length, U'q');
      cps.insert(cps.begin() + static_cast<std::ptrdiff_t>(at), 0x20AC);  // €
      ASSERT_EQ(TextUnits::FromUtf8(Utf8Of(cps)), Utf16Of(cps)) << length << "/" << at;
      ASSERT_EQ(TextUnits::ToUtf8(Utf16Of(cps)), Utf8Of(cps)) << length << "/" << at;

      std::string bad(length, 'q');
      bad.insert(at, "\x80");
      ASSERT_EQ(InvalidOffset(bad), at) << length << "/" << at;
    }
  }
}

// Each unpaired unit gives one replacement character, and a high surrogate must not use up the one
// after it: in "two highs then low" the first is replaced and the second still forms a pair.
TEST(TextUnitsEncode, LoneSurrogatesBecomeReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* what;
    std::u16string units;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {"high alone", std::u16string{0xD83D}, fffd},
      {"low alone", std::u16string{0xDE00}, fffd},
      {"high at end", std::u16string{u'a', u'b', 0xD83D}, "ab" + fffd},
      {"high before ASCII", std::u16string{0xD83D, u'x'}, fffd + "x"},
      {"low then high", std::u16string{0xDE00, 0xD83D}, fffd + fffd},
      {"two highs then low", std::u16string{0xD83D, 0xD83D, 0xDE00}, fffd + "\xF0\x9F\x98\x80"},
      {"pair then low", std::u16string{0xD83D, 0xDE00, 0xDE00}, "\xF0\x9F\x98\x80" + fffd},
  };
  for (const Case& c : cases) {
    const std::string utf8 = TextUnits::ToUtf8(c.units);
    EXPECT_EQ(utf8, c.utf8) << c.what;
    // The output has to be valid UTF-8 even when the input was broken.
    EXPECT_NO_THROW(TextUnits::FromUtf8(utf8)) << c.what;
  }
}

}  // namespace
