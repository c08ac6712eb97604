/*
 * Pins down how JSON text is parsed, which text is refused and at what position, and how parsed
 * values are read, copied, moved and described. Many tests run a table of texts through
 * JsonValue::Parse and compare kind, value or message. Refused text goes through ParseError, which
 * turns the FormatError into its message so that wording, line and column can be checked. Misuse
 * of a parsed value is expected to throw InvalidCastError or IndexOutOfRangeError instead.
 * IsValidUtf8 checks the texts that JsonValue itself produces, namely error messages and shortened
 * descriptions.
 */
#include "platform/core/JsonValue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Errors.h"

using ::testing::HasSubstr;
using Kind = JsonValue::Kind;

namespace {

// Nested(2, "7") gives "[[7]]". The depth counts only the lists, not what is inside the innermost
// one.
std::string Nested(std::size_t depth, const std::string& inner = "") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// Returns the message of the expected FormatError. If the text parses, the test is marked as
// failed and an empty string comes back, so the caller still runs on. An exception of another type
// is not caught here.
std::string ParseError(const std::string& text) {
  try {
    JsonValue::Parse(text);
  } catch (const FormatError& error) {
    return error.what();
  }
  ADD_FAILURE() << "no FormatError for " << ::testing::PrintToString(text);
  return {};
}

// Checks that each lead byte has its full number of continuation bytes, which is what finds a
// character cut in half. Code point values are not examined, so an overlong form such as C0 80
// passes.
bool IsValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    if (lead >= 0x80) {
      // The high bits of the lead byte give the length: C3 masked with E0 is C0, so one more byte
      // follows. A stray continuation byte such as 80 matches none of the masks and is refused.
      if ((lead & 0xE0) == 0xC0) {
        extra = 1;
      } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
      } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
      } else {
        return false;
      }
    }
    // Must come before the bytes are read: a string ending in C3 has one byte left where two are
    // needed.
    if (s.size() - i < extra + 1) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace

// --- Scalars and numbers ---------------------------------------------------------------------

TEST(JsonValueScalars, DefaultIsNull) {
  const JsonValue v;
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.GetKind(), Kind::Null);
}

TEST(JsonValueScalars, KindsOfTopLevelScalars) {
  struct Case {
    const char* text;
    Kind kind;
  };
  // The spelling decides the kind, not the value: "1.0" and "1e2" are whole numbers but become
  // fractions because of the dot or exponent, while "-0" stays an integer.
  const Case cases[] = {
      {"null", Kind::Null},         {"true", Kind::Boolean},     {" false ", Kind::Boolean},
      {"0", Kind::Integer},         {"-0", Kind::Integer},       {"42", Kind::Integer},
      {"1.0", Kind::Fraction},      {"1e2", Kind::Fraction},     {"-2.5E-3", Kind::Fraction},
      {"\"text\"", Kind::String},   {"[]", Kind::List},          {"{}", Kind::Dictionary},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonValue::Parse(c.text).GetKind(), c.kind) << c.text;
  }
  EXPECT_TRUE(JsonValue::Parse("true").AsBoolean());
  EXPECT_FALSE(JsonValue::Parse("false").AsBoolean());
  EXPECT_EQ(JsonValue::Parse("\"text\"").AsString(), "text");
}

TEST(JsonValueScalars, IntegersStayIntegersWhileInt64HoldsThem) {
  struct Case {
    const char* text;
    std::int64_t value;
  };
  // The last two rows are the ends of the range. The digits of the smallest value do not fit as a
  // positive int64, so negating after reading them would overflow.
  const Case cases[] = {
      {"42", 42},
      {"-17", -17},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
  };
  for (const Case& c : cases) {
    const JsonValue v = JsonValue::Parse(c.text);
    ASSERT_TRUE(v.IsInteger()) << c.text;
    EXPECT_EQ(v.AsInteger(), c.value) << c.text;
    // INT64_MAX has no exact double and rounds up to 2^63, so the expected value goes through the
    // same conversion.
    EXPECT_EQ(v.AsNumber(), static_cast<double>(c.value)) << c.text;
  }
}

TEST(JsonValueScalars, IntegersBeyondInt64BecomeTheNearestDouble) {
  struct Case {
    const char* text;
    double value;
  };
  // The first and fourth rows lie one step outside int64. 18446744073709551615 is 2^64 - 1, which
  // a double cannot hold, so it rounds to 2^64 and shares its expected value with the next row.
  const Case cases[] = {
      {"9223372036854775808", 9223372036854775808.0},
      {"18446744073709551615", 18446744073709551616.0},
      {"18446744073709551616", 18446744073709551616.0},
      {"-9223372036854775809", -9223372036854775808.0},
      {"100000000000000000000000", 1e23},
  };
  for (const Case& c : cases) {
    const JsonValue v = JsonValue::Parse(c.text);
    ASSERT_TRUE(v.IsFraction()) << c.text;
    EXPECT_EQ(v.AsFraction(), c.value) << c.text;
  }
}

TEST(JsonValueScalars, FractionsKeepTheirValue) {
  // These values are exact in binary, so they can be compared without a tolerance.
  EXPECT_EQ(JsonValue::Parse("2.5").AsFraction(), 2.5);
  EXPECT_EQ(JsonValue::Parse("1e2").AsFraction(), 100.0);
  EXPECT_EQ(JsonValue::Parse("-0.125").AsNumber(), -0.125);
  // Too small for a double is not an error: it reads as zero.
  EXPECT_EQ(JsonValue::Parse("1e-400").AsFraction(), 0.0);
}

TEST(JsonValueScalars, NumbersThatOverflowADoubleAreRefused) {
  // The largest double is about 1.8e308, so 1e309 is already too big. The rule holds inside lists
  // and dictionaries too, and no infinity may come out.
  for (const char* text : {"1e400", "-1e400", "[1, 1e309]", "{\"a\": 123456789e999}"}) {
    EXPECT_THAT(ParseError(text), HasSubstr("number overflow")) << text;
  }
}

// --- Errors and their positions ----------------------------------------------------------------

TEST(JsonValueErrors, TextThatIsNotJsonIsRefused) {
  // Several rows are forms that more lenient readers accept, such as comments, trailing commas,
  // single quotes and leading zeros. The last row gives its length of 10 explicitly, because a
  // plain literal would end at the NUL.
  const std::vector<std::string> cases = {
      "",
      "   ",
      "tru",
      "nul",
      "'a'",
      "NaN",
      "Infinity",
      "01",
      "+1",
      "1.",
      ".5",
      "[1,]",
      "[1 2]",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "{a:1}",
      "{1:2}",
      "[",
      "{\"a\":",
      "\"open",
      "[1] x",
      "{} {}",
      "/* comment */ 1",
      "\"a\nb\"",
      "\"tab\there\"",
      "\"bad escape \\q\"",
      std::string("\"nul\0here\"", 10),
  };
  for (const std::string& text : cases) {
    EXPECT_THAT(ParseError(text), HasSubstr("invalid JSON at line ")) << ::testing::PrintToString(text);
  }
}

TEST(JsonValueErrors, StringsMustBeValidUtf8) {
  const std::vector<std::string> cases = {
      "\"\xFF\"",              // never a UTF-8 byte
      "\"\xC3\"",              // truncated sequence
      "\"\xC0\x80\"",          // overlong encoding
      "\"\xED\xA0\x80\"",      // encoded surrogate
      "\"\xF4\x90\x80\x80\"",  // above U+10FFFF
      "\"\\ud800\"",           // lone high surrogate
      "\"\\udc00\"",           // lone low surrogate
      "\"\\ud800\\u0041\"",    // high surrogate without its pair
      "{\"\xFF\": 1}",         // keys too
  };
  for (const std::string& text : cases) {
    EXPECT_THAT(ParseError(text), HasSubstr("invalid JSON")) << ::testing::PrintToString(text);
  }
}

TEST(JsonValueErrors, NulBytesAreRefusedWhereverTheyAre) {
  struct Case {
    std::string text;
    const char* position;
  };
  const Case cases[] = {
      {std::string("1\0", 2), "column 2:"},
      {std::string("{}\0{\"a\": 1}", 11), "column 3:"},
      {std::string("[1,\n\0 2]", 8), "line 2, column 1:"},
      {std::string("\0", 1), "column 1:"},
  };
  for (const Case& c : cases) {
    const std::string message = ParseError(c.text);
    EXPECT_THAT(message, HasSubstr("NUL byte")) << ::testing::PrintToString(c.text);
    EXPECT_THAT(message, HasSubstr(c.position)) << ::testing::PrintToString(c.text);
  }
}

TEST(JsonValueErrors, MessagesCarryNoRawBytesOfTheInput) {
  const std::string message = ParseError("[\"\xFF\x01\"]");
  EXPECT_TRUE(IsValidUtf8(message)) << message;
  // Nothing below 0x20 may appear, so the message also stays on one line. Without the cast, bytes
  // from 0x80 up could compare as negative.
  for (const char c : message) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << message;
}

TEST(JsonValueErrors, PositionNamesLineAndColumn) {
  struct Case {
    const char* text;
    const char* position;
  };
  // Lines and columns count from 1. An overflowing number is reported at its last character: in
  // the fourth row it covers columns 7 to 11, and 11 is expected.
  const Case cases[] = {
      {"x", "line 1, column 1:"},
      {"[1, x]", "line 1, column 5:"},
      {"[1,\n 2,\n x]", "line 3, column 2:"},
      {"{\"a\": 1e400}", "line 1, column 11:"},
      {"", "line 1, column 1:"},
      {"\n\n", "line 3, column 1:"},
      {"[1", "line 1, column 3:"},  // just past the end
  };
  for (const Case& c : cases) {
    EXPECT_THAT(ParseError(c.text), HasSubstr(c.position)) << c.text;
  }
}

TEST(JsonValueErrors, ByteOrderMarkIsSkippedOnceAtTheStart) {
  const JsonValue v = JsonValue::Parse("\xEF\xBB\xBF{\"a\": 1}");
  EXPECT_EQ(v.Find("a")->AsInteger(), 1);
  // Only the complete three-byte mark at the very start is skipped; a shortened, a second or a
  // trailing one is refused.
  EXPECT_THAT(ParseError("\xEF\xBB{}"), HasSubstr("invalid JSON"));
  EXPECT_THAT(ParseError("\xEF\xBB\xBF\xEF\xBB\xBF{}"), HasSubstr("invalid JSON"));
  EXPECT_THAT(ParseError("{}\xEF\xBB\xBF"), HasSubstr("invalid JSON"));
}

// --- Nesting depth -----------------------------------------------------------------------------

TEST(JsonValueDepth, DocumentsUpToTheLimitParse) {
  // Uses exactly the permitted number of lists. The 7 inside them does not count as a further
  // level.
  JsonValue v = JsonValue::Parse(Nested(JsonValue::MAX_DEPTH, "7"));
  for (std::size_t i = 0; i < JsonValue::MAX_DEPTH; ++i) {
    ASSERT_TRUE(v.IsList());
    // The element is part of the value v holds, so it is copied out before v is overwritten.
    JsonValue inner = v.At(0);
    v = inner;
  }
  EXPECT_EQ(v.AsInteger(), 7);
}

TEST(JsonValueDepth, DeeperDocumentsAreRefusedWithThePosition) {
  // With everything on one line, the first bracket beyond the limit stands at column MAX_DEPTH +
  // 1.
  const std::string message = ParseError(Nested(JsonValue::MAX_DEPTH + 1));
  EXPECT_THAT(message, HasSubstr("nested deeper than " + std::to_string(JsonValue::MAX_DEPTH)));
  EXPECT_THAT(message, HasSubstr("line 1, column " + std::to_string(JsonValue::MAX_DEPTH + 1) + ":"));

  // Objects count as levels too, and brackets inside strings do not.
  std::string mixed = "{\"s\": \"[[{\\\"\", \"d\": ";
  // The outer object is level 1 and the loop adds MAX_DEPTH - 1 more, alternating lists and
  // objects, which reaches the limit exactly.
  for (std::size_t i = 1; i < JsonValue::MAX_DEPTH; ++i) mixed += i % 2 ? "[" : "{\"k\":";
  // This list is the one level too many. Its opening bracket is third from the end, at index
  // size() - 3, which is column size() - 2 when counting from 1. The missing closing brackets do
  // not matter, because parsing stops here.
  mixed += "[1]";
  EXPECT_THAT(ParseError(mixed), HasSubstr("nested deeper"));
  // The offending bracket is the last '[' written.
  EXPECT_THAT(ParseError(mixed), HasSubstr("column " + std::to_string(mixed.size() - 2) + ":"));

  // A runaway document far deeper than the limit fails the same way instead of exhausting memory
  // or the stack.
  EXPECT_THAT(ParseError(std::string(1'000'000, '[')), HasSubstr("nested deeper"));
}

// --- Containers --------------------------------------------------------------------------------

TEST(JsonValueContainers, ListsKeepOrderAndCheckBounds) {
  const JsonValue v = JsonValue::Parse("[1, \"two\", [3], {\"four\": 4}, null]");
  ASSERT_EQ(v.Size(), 5u);
  EXPECT_EQ(v.At(0).AsInteger(), 1);
  EXPECT_EQ(v.At(1).AsString(), "two");
  EXPECT_EQ(v.At(2).At(0).AsInteger(), 3);
  EXPECT_EQ(v.At(3).Find("four")->AsInteger(), 4);
  EXPECT_TRUE(v.At(4).IsNull());
  EXPECT_EQ(v.Elements().size(), 5u);
  // Index 5 is the first one past the end; an empty list has no valid index at all.
  EXPECT_THROW(v.At(5), IndexOutOfRangeError);
  EXPECT_THROW(JsonValue::Parse("[]").At(0), IndexOutOfRangeError);
}

TEST(JsonValueContainers, DictionariesKeepDocumentOrderAndFindExactKeys) {
  const JsonValue v = JsonValue::Parse("{\"b\": 1, \"a\": 2, \"A\": 3, \"\": 4}");
  ASSERT_EQ(v.Size(), 4u);
  const std::vector<std::string> keys = {"b", "a", "A", ""};
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(v.Members()[i].first, keys[i]);
  EXPECT_EQ(v.Find("a")->AsInteger(), 2);
  EXPECT_EQ(v.Find("A")->AsInteger(), 3);
  EXPECT_EQ(v.Find("")->AsInteger(), 4);
  // A missing key gives a null pointer, not an exception, so a caller has to test the result
  // before using it.
  EXPECT_EQ(v.Find("B"), nullptr);
  EXPECT_EQ(v.Find("a "), nullptr);
}

TEST(JsonValueContainers, KeysWithEscapedNulAreDistinct) {
  const JsonValue v = JsonValue::Parse("{\"a\\u0000b\": 1, \"a\": 2}");
  // The view needs its length of 3; built from the literal alone it would stop at the NUL and look
  // up "a". As an escape the NUL is allowed, unlike the raw byte.
  EXPECT_EQ(v.Find(std::string_view("a\0b", 3))->AsInteger(), 1);
  EXPECT_EQ(v.Find("a")->AsInteger(), 2);
}

TEST(JsonValueContainers, RepeatedKeyTakesLastValueAtFirstPosition) {
  const JsonValue small = JsonValue::Parse("{\"x\": 1, \"y\": 2, \"x\": 3}");
  ASSERT_EQ(small.Size(), 2u);
  EXPECT_EQ(small.Members()[0].first, "x");
  EXPECT_EQ(small.Members()[0].second.AsInteger(), 3);
  EXPECT_EQ(small.Members()[1].first, "y");

  // Large objects take another path to find repeated keys; the rule must not change.
  std::string text = "{";
  for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
  // Repeats a middle, the last and the first key, each with a value of another kind. The size must
  // stay 40, and k3 keeps index 3 while its value changes from 3 to "again".
  text += "\"k3\": \"again\", \"k39\": null, \"k0\": true}";
  const JsonValue large = JsonValue::Parse(text);
  ASSERT_EQ(large.Size(), 40u);
  EXPECT_EQ(large.Members()[3].first, "k3");
  EXPECT_EQ(large.Members()[3].second.AsString(), "again");
  EXPECT_TRUE(large.Members()[39].second.IsNull());
  EXPECT_TRUE(large.Members()[0].second.AsBoolean());
  EXPECT_EQ(large.Find("k20")->AsInteger(), 20);
}

TEST(JsonValueContainers, PartsOutliveTheDocumentTheyCameFrom) {
  JsonValue part;
  const JsonValue* member = nullptr;
  {
    const JsonValue document = JsonValue::Parse("{\"inner\": {\"name\": \"kept\", \"list\": [1, 2]}}");
    // Only this copy outlives the block, and member points into it, not into the document.
    part = *document.Find("inner");
    member = part.Find("name");
  }
  EXPECT_EQ(member->AsString(), "kept");
  EXPECT_EQ(part.Find("list")->At(1).AsInteger(), 2);
  // The copy must be made before part is reset. After that it alone keeps the contents alive that
  // member points to, so copies have to share them.
  const JsonValue copy = part;
  part = JsonValue();
  EXPECT_EQ(member->AsString(), "kept");
  EXPECT_EQ(copy.Size(), 2u);
}

TEST(JsonValueContainers, MovedFromValuesAreNull) {
  JsonValue list = JsonValue::Parse("[1, 2]");
  const JsonValue moved = std::move(list);
  EXPECT_EQ(moved.Size(), 2u);
  EXPECT_TRUE(list.IsNull());  // NOLINT(bugprone-use-after-move): the moved-from state is specified
  // The moved-from list is null and not an empty list, so asking for its size throws where an
  // empty list would give 0.
  EXPECT_THROW(list.Size(), InvalidCastError);

  JsonValue text = JsonValue::Parse("\"s\"");
  // The target already holds a dictionary, so this covers a move that replaces existing contents.
  JsonValue target = JsonValue::Parse("{}");
  target = std::move(text);
  EXPECT_EQ(target.AsString(), "s");
  EXPECT_TRUE(text.IsNull());  // NOLINT(bugprone-use-after-move)
}

TEST(JsonValueContainers, EscapesDecodeToUtf8) {
  EXPECT_EQ(JsonValue::Parse("\"\\u00e9\\ud83d\\ude00\\n\\\"\\/\"").AsString(), "\xC3\xA9\xF0\x9F\x98\x80\n\"/");
  EXPECT_EQ(JsonValue::Parse("\"\xC3\xA9\xF0\x9F\x98\x80\"").AsString(), "\xC3\xA9\xF0\x9F\x98\x80");
}

// --- Wrong kinds -------------------------------------------------------------------------------

TEST(JsonValueKinds, AccessorsRefuseOtherKinds) {
  const JsonValue null;
  const JsonValue boolean = JsonValue::Parse("true");
  const JsonValue integer = JsonValue::Parse("1");
  const JsonValue fraction = JsonValue::Parse("1.5");
  const JsonValue string = JsonValue::Parse("\"s\"");
  const JsonValue list = JsonValue::Parse("[1]");
  const JsonValue dictionary = JsonValue::Parse("{\"a\": 1}");
  // Each call is wrapped in a lambda so that it runs only inside EXPECT_THROW. No accessor
  // converts: the string "true" is not a boolean, a fraction is not truncated, and an integer is
  // not read as a fraction.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"AsBoolean on integer", [&] { integer.AsBoolean(); }},
      {"AsBoolean on string \"true\"", [&] { JsonValue::Parse("\"true\"").AsBoolean(); }},
      {"AsInteger on fraction", [&] { fraction.AsInteger(); }},
      {"AsInteger on boolean", [&] { boolean.AsInteger(); }},
      {"AsFraction on integer", [&] { integer.AsFraction(); }},
      {"AsNumber on string", [&] { string.AsNumber(); }},
      {"AsNumber on null", [&] { null.AsNumber(); }},
      {"AsString on null", [&] { null.AsString(); }},
      {"AsString on list", [&] { list.AsString(); }},
      {"Size on string", [&] { string.Size(); }},
      {"Size on null", [&] { null.Size(); }},
      {"At on dictionary", [&] { dictionary.At(0); }},
      {"Elements on string", [&] { string.Elements(); }},
      {"Find on list", [&] { list.Find("a"); }},
      {"Members on null", [&] { null.Members(); }},
  };
  for (const auto& [name, call] : calls) {
    EXPECT_THROW(call(), InvalidCastError) << name;
  }
  // AsNumber is the one accessor here that takes both integers and fractions.
  EXPECT_EQ(integer.AsNumber(), 1.0);
  EXPECT_EQ(fraction.AsNumber(), 1.5);
}

TEST(JsonValueKinds, WrongKindMessageNamesBothKinds) {
  // The exception is caught by hand because its message has to be examined; FAIL is reached only
  // if nothing was thrown.
  try {
    JsonValue::Parse("[1]").AsString();
    FAIL() << "no InvalidCastError";
  } catch (const InvalidCastError& error) {
    EXPECT_THAT(error.what(), HasSubstr("a string"));
    EXPECT_THAT(error.what(), HasSubstr("a list"));
  }
}

// --- Describe ----------------------------------------------------------------------------------

TEST(JsonValueDescribe, ScalarsAsJsonTextContainersByKind) {
  struct Case {
    const char* text;
    const char* described;
  };
  // A fraction keeps its ".0", so 3.0 cannot be mistaken for the integer 3. Strings come back
  // quoted and escaped again, while containers are only named by kind.
  const Case cases[] = {
      {"null", "null"},
      {"true", "true"},
      {"false", "false"},
      {"-12", "-12"},
      {"2.5", "2.5"},
      {"1e20", "1e+20"},
      {"3.0", "3.0"},
      {"2147483648", "2147483648"},
      {"\"abc\"", "\"abc\""},
      {"\"say \\\"hi\\\"\\n\"", "\"say \\\"hi\\\"\\n\""},
      {"[1, 2]", "a list"},
      {"{\"a\": 1}", "a dictionary"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonValue::Parse(c.text).Describe(), c.described) << c.text;
  }
}

TEST(JsonValueDescribe, LongStringsAreCutOnACharacterBoundary) {
  const std::string ascii(200, 'a');
  const std::string described = JsonValue::Parse("\"" + ascii + "\"").Describe();
  // The 200 letters must shrink to fewer than 60 bytes, counting the opening quote and the dots.
  EXPECT_LT(described.size(), 60u);
  EXPECT_THAT(described, ::testing::StartsWith("\"aaaa"));
  EXPECT_THAT(described, ::testing::EndsWith("..."));

  // Two-byte characters at every offset so that some cut lands inside one.
  for (std::size_t lead = 0; lead < 3; ++lead) {
    // Each leading x shifts the two-byte characters by one byte. If a cut after a fixed number of
    // text bytes falls between characters with no x, it falls inside one with a single x, and the
    // other way round.
    std::string text(lead, 'x');
    for (int i = 0; i < 60; ++i) text += "\xC3\xA9";
    const std::string cut = JsonValue::Parse("\"" + text + "\"").Describe();
    EXPECT_TRUE(IsValidUtf8(cut)) << cut;
    EXPECT_THAT(cut, ::testing::EndsWith("..."));
  }
}
