#include "flow/Encryption.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/core/TextUnits.h"

namespace {

std::u16string U16(const std::string& utf8) { return TextUnits::FromUtf8(utf8); }
std::string U8(const std::u16string& units) { return TextUnits::ToUtf8(units); }

const Encryption::EncryptDic& EncryptDic() {
  if (Encryption::encryptDic() == nullptr) Encryption::InitConfigEncryptDic();
  return *Encryption::encryptDic();
}

const Encryption::DeencryptDic& DeencryptDic() {
  if (Encryption::deencryptDic() == nullptr) Encryption::InitConfigEncryptDic();
  return *Encryption::deencryptDic();
}

bool IsCipher(char16_t c) { return DeencryptDic().Find(c).has_value(); }

std::set<char16_t> ServerSources() {
  std::set<char16_t> sources;
  for (const auto& entry : Encryption::mdicServer()) sources.insert(entry.first);
  return sources;
}

// Characters for random texts: every plain character, ASCII outside the table, controls, NUL,
// accented Latin, CJK and characters outside the basic plane.
std::vector<std::u16string> TextAlphabet() {
  std::vector<std::u16string> alphabet;
  for (char16_t c = 0; c < 0x80; ++c) alphabet.push_back(std::u16string(1, c));
  for (const char* s : {"é", "Á", "§", "ü", "漢", "字", "€", "\xEF\xBB\xBF", "😀", "𝄞", "𐍈"}) {
    alphabet.push_back(U16(s));
  }
  return alphabet;
}

std::u16string RandomText(std::mt19937& rng, const std::vector<std::u16string>& alphabet,
                          std::size_t maxLength) {
  std::u16string text;
  const std::size_t length = rng() % (maxLength + 1);
  for (std::size_t i = 0; i < length; ++i) text += alphabet[rng() % alphabet.size()];
  return text;
}

// The server table run literally as described: one full replacement pass per entry.
std::u16string ReplaceSequentially(std::u16string text, bool writing) {
  for (const auto& [source, target] : Encryption::mdicServer()) {
    std::replace(text.begin(), text.end(), writing ? target : source, writing ? source : target);
  }
  return text;
}

// ---- configuration table -------------------------------------------------------------------

TEST(EncryptionConfigTable, PlainCharactersAreLettersDigitsAndJsonPunctuation) {
  std::u16string expected;
  for (char16_t c = u'A'; c <= u'Z'; ++c) expected += c;
  for (char16_t c = u'a'; c <= u'z'; ++c) expected += c;
  for (char16_t c = u'0'; c <= u'9'; ++c) expected += c;
  expected += u"{[}]_\":,./";

  std::u16string plain;
  for (const auto& [p, ciphers] : EncryptDic().entries) {
    plain += p;
    EXPECT_EQ(ciphers.size(), 3u) << char(p);
    ASSERT_NE(EncryptDic().Find(p), nullptr);
    EXPECT_EQ(std::u16string(EncryptDic().Find(p)->begin(), EncryptDic().Find(p)->end()), ciphers);
  }
  EXPECT_EQ(plain, expected);
  EXPECT_EQ(EncryptDic().size(), 72u);
  for (const char16_t outside : {u' ', u'!', u'#', u'-', u'\\', u'~', u'\0', u'é', u'漢'}) {
    EXPECT_EQ(EncryptDic().Find(outside), nullptr) << int(outside);
  }
}

TEST(EncryptionConfigTable, CipherCharactersAreDistinctNonAsciiAndInTheChosenBlocks) {
  struct Block {
    const char* name;
    char16_t first, last;
  };
  const std::vector<Block> blocks = {
      {"Greek", 0x0391, 0x03C9},          {"Cyrillic", 0x0400, 0x04FF},
      {"Hiragana", 0x3041, 0x3096},       {"Katakana", 0x30A1, 0x30FA},
      {"Bopomofo", 0x3105, 0x312F},       {"vertical forms", 0xFE10, 0xFE19},
      {"CJK compatibility forms", 0xFE30, 0xFE44}, {"mathematical operators", 0x2200, 0x22FF},
  };
  std::map<std::string, int> perBlock;
  std::set<char16_t> ciphers;
  for (const auto& [plain, triple] : EncryptDic().entries) {
    for (const char16_t c : triple) {
      EXPECT_TRUE(ciphers.insert(c).second) << "U+" << std::hex << int(c) << " used twice";
      EXPECT_GE(c, 0x80) << "ASCII cipher for " << char(plain);
      EXPECT_FALSE(c >= 0xD800 && c < 0xE000) << "surrogate cipher for " << char(plain);
      const auto block = std::find_if(blocks.begin(), blocks.end(), [c](const Block& b) {
        return c >= b.first && c <= b.last;
      });
      ASSERT_NE(block, blocks.end()) << "U+" << std::hex << int(c) << " outside the blocks";
      ++perBlock[block->name];
    }
  }
  EXPECT_EQ(ciphers.size(), 216u);
  EXPECT_EQ(perBlock["mathematical operators"], 3);
  for (const Block& b : blocks) EXPECT_GT(perBlock[b.name], 0) << b.name;

  // deencryptDic is the exact inverse, one entry per cipher character, identity elsewhere.
  EXPECT_EQ(DeencryptDic().size(), 216u);
  std::set<char16_t> inverseKeys;
  for (const auto& [cipher, plain] : DeencryptDic().entries) {
    inverseKeys.insert(cipher);
    const auto* triple = EncryptDic().Find(plain);
    ASSERT_NE(triple, nullptr);
    EXPECT_NE(std::find(triple->begin(), triple->end(), cipher), triple->end());
  }
  EXPECT_EQ(inverseKeys, ciphers);
  for (std::size_t c = 0; c < 0x10000; ++c) {
    const auto unit = static_cast<char16_t>(c);
    if (!ciphers.count(unit)) {
      ASSERT_FALSE(DeencryptDic().Find(unit).has_value()) << c;
      ASSERT_EQ(DeencryptDic().byUnit[c], unit) << c;
    }
  }
}

TEST(EncryptionConfigTable, KnownScrambledTextReadsBack) {
  // Pins the table: files scrambled by earlier builds must keep reading the same.
  EXPECT_EQ(Encryption::DeEncrypConfig("テг︑ㄑらㄕгд ネΩüわㄙへθ 😀﹃∀гコハ︶ヒЧ﹁﹀"),
            "{\"name\": \"Zürich 😀\",\"1,2.5]}");
}

TEST(EncryptionConfigTable, TablesAreBuiltOnFirstUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, where nothing is built yet
  EXPECT_EXIT(
      {
        const bool noneBefore = Encryption::encryptDic() == nullptr &&
                                Encryption::deencryptDic() == nullptr;
        Encryption::DeEncrypConfig("");
        std::exit(noneBefore && Encryption::encryptDic() && Encryption::deencryptDic() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        const bool noneBefore = Encryption::encryptDic() == nullptr;
        Encryption::EncrypConfig("x");
        std::exit(noneBefore && Encryption::encryptDic() && Encryption::deencryptDic() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(EncryptionConfigTable, RebuildGivesTheSameContent) {
  const Encryption::EncryptDic encryptBefore = EncryptDic();
  const Encryption::DeencryptDic deencryptBefore = DeencryptDic();
  const std::string scrambled = Encryption::EncrypConfig("{\"url\": \"https://cdn/a_b\"}");
  Encryption::InitConfigEncryptDic();
  ASSERT_NE(Encryption::encryptDic(), nullptr);
  ASSERT_NE(Encryption::deencryptDic(), nullptr);
  EXPECT_EQ(*Encryption::encryptDic(), encryptBefore);
  EXPECT_EQ(*Encryption::deencryptDic(), deencryptBefore);
  EXPECT_EQ(Encryption::DeEncrypConfig(scrambled), "{\"url\": \"https://cdn/a_b\"}");
}

// ---- scrambling and unscrambling -----------------------------------------------------------

TEST(EncryptionConfig, ScrambleThenUnscrambleGivesBackEveryText) {
  std::mt19937 rng(42);
  const auto alphabet = TextAlphabet();
  for (int round = 0; round < 400; ++round) {
    const std::u16string plain = RandomText(rng, alphabet, 200);
    const std::u16string scrambled = U16(Encryption::EncrypConfig(U8(plain)));
    ASSERT_EQ(scrambled.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      if (const auto* triple = EncryptDic().Find(plain[i])) {
        ASSERT_NE(std::find(triple->begin(), triple->end(), scrambled[i]), triple->end()) << i;
      } else {
        ASSERT_EQ(scrambled[i], plain[i]) << i;
      }
    }
    ASSERT_EQ(U16(Encryption::DeEncrypConfig(U8(scrambled))), plain) << "round " << round;
  }
}

TEST(EncryptionConfig, CipherCharactersInThePlainTextReadBackAsPlainCharacters) {
  // The disguise cannot tell a cipher character the author wrote from one it produced: after a
  // round trip such characters come back as what the unscrambler would make of them.
  std::mt19937 rng(7);
  auto alphabet = TextAlphabet();
  for (const auto& entry : DeencryptDic().entries) {
    alphabet.push_back(std::u16string(1, entry.first));
  }
  for (int round = 0; round < 200; ++round) {
    const std::string text = U8(RandomText(rng, alphabet, 120));
    ASSERT_EQ(Encryption::DeEncrypConfig(Encryption::EncrypConfig(text)),
              Encryption::DeEncrypConfig(text));
  }
}

TEST(EncryptionConfig, UnscramblingPlainJsonChangesOnlyCipherCharacters) {
  const std::string json =
      "{\"title\": \"ようこそ\", \"city\": \"Москва\", \"sym\": \"Ωμέγα ∀x\", \"n\": [1, 2]}";
  const std::u16string before = U16(json);
  const std::u16string after = U16(Encryption::DeEncrypConfig(json));
  ASSERT_EQ(after.size(), before.size());
  int changed = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (IsCipher(before[i])) {
      EXPECT_EQ(after[i], *DeencryptDic().Find(before[i])) << i;
      EXPECT_LT(after[i], 0x80) << i;
      ++changed;
    } else {
      EXPECT_EQ(after[i], before[i]) << i;
    }
  }
  EXPECT_GT(changed, 0);  // the sample does contain cipher characters
}

TEST(EncryptionConfig, TwoScramblesOfALongTextDifferAndBothReadBack) {
  std::string plain;
  for (int i = 0; i < 200; ++i) plain += "{\"key_" + std::to_string(i) + "\": [\"value\", 1.5]},";
  const std::string first = Encryption::EncrypConfig(plain);
  const std::string second = Encryption::EncrypConfig(plain);
  EXPECT_NE(first, second);
  EXPECT_EQ(Encryption::DeEncrypConfig(first), plain);
  EXPECT_EQ(Encryption::DeEncrypConfig(second), plain);
}

TEST(EncryptionConfig, EachOfTheThreeCiphersIsDrawnAboutEquallyOften) {
  const std::u16string scrambled = U16(Encryption::EncrypConfig(std::string(3000, 'a')));
  const auto& triple = *EncryptDic().Find(u'a');
  for (const char16_t cipher : triple) {
    const auto count = std::count(scrambled.begin(), scrambled.end(), cipher);
    // Expected 1000 with a standard deviation of about 26.
    EXPECT_GT(count, 800);
    EXPECT_LT(count, 1200);
  }
}

// ---- all four operations -------------------------------------------------------------------

TEST(EncryptionText, TextOutsideBothTablesIsUnchangedByEveryOperation) {
  const std::vector<std::string> texts = {
      "",
      " \t\r\n!#$%&'()*+-;<=>?@\\^`|~",
      std::string("\0\x01\x7F", 3),
      "漢字 — 😀 𝄞 \xEF\xBB\xBF",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(Encryption::EncrypConfig(text), text);
    EXPECT_EQ(Encryption::DeEncrypConfig(text), text);
    EXPECT_EQ(Encryption::ReplaceValue(text), text);
    EXPECT_EQ(Encryption::ReplaceEncryptValue(text), text);
  }
}

TEST(EncryptionText, InvalidUtf8IsRejectedByEveryOperation) {
  using Operation = std::string (*)(std::string_view);
  const Operation operations[] = {Encryption::EncrypConfig, Encryption::DeEncrypConfig,
                                  Encryption::ReplaceValue, Encryption::ReplaceEncryptValue};
  for (const Operation operation : operations) {
    for (const std::string bad : {"ab\xC3", "\xED\xA0\x80", "{\"a\":\xFF}"}) {
      EXPECT_THROW(operation(bad), FormatError) << testing::PrintToString(bad);
    }
    try {
      operation("abc\xC0\xAF");
      ADD_FAILURE() << "overlong accepted";
    } catch (const FormatError& e) {
      EXPECT_STREQ(e.what(), "invalid UTF-8 at byte 3");
    }
  }
}

// ---- server table --------------------------------------------------------------------------

TEST(EncryptionServerTable, HasFiftySevenEntriesForTheListCharacters) {
  const auto& table = Encryption::mdicServer();
  ASSERT_EQ(table.size(), 57u);
  std::map<char16_t, int> perTarget;
  std::set<char16_t> sources;
  std::vector<char16_t> asciiSources;
  for (const auto& [source, target] : table) {
    ++perTarget[target];
    EXPECT_TRUE(sources.insert(source).second)
        << "source U+" << std::hex << int(source) << " twice";
    EXPECT_FALSE(source >= 0xD800 && source < 0xE000);
    if (source < 0x80) asciiSources.push_back(source);
  }
  const std::u16string targets = u"0123456789[]\",";
  EXPECT_EQ(perTarget.size(), targets.size());
  int fives = 0;
  for (const char16_t t : targets) {
    EXPECT_TRUE(perTarget[t] == 4 || perTarget[t] == 5) << char(t) << ": " << perTarget[t];
    fives += perTarget[t] == 5;
  }
  EXPECT_EQ(fives, 1);
  ASSERT_EQ(asciiSources.size(), 1u);
  EXPECT_NE(targets.find(asciiSources[0]), std::u16string::npos);

  // The tables are independent, and some characters serve in both.
  EXPECT_TRUE(std::any_of(sources.begin(), sources.end(), IsCipher));
}

TEST(EncryptionServerTable, OrderKeepsTheAsciiSourceOutOfTheWay) {
  const auto& table = Encryption::mdicServer();
  std::size_t ascii = table.size();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].first < 0x80) ascii = i;
  }
  ASSERT_LT(ascii, table.size());
  const char16_t asciiSource = table[ascii].first;
  const char16_t asciiTarget = table[ascii].second;
  std::set<char16_t> seenTargets;
  std::size_t firstForAsciiTarget = table.size();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& [source, target] = table[i];
    if (seenTargets.insert(target).second) {
      EXPECT_GE(source, 0x80) << "the first source for '" << char(target) << "' is ASCII";
      if (target == asciiTarget) firstForAsciiTarget = i;
    }
    if (target == asciiSource) {
      EXPECT_GT(i, ascii) << "entry " << i << " targets '" << char(asciiSource) << "' too early";
    }
  }
  EXPECT_LT(firstForAsciiTarget, ascii);
}

TEST(EncryptionServerTable, MatchesRunningTheEntriesOneAfterAnother) {
  std::mt19937 rng(99);
  auto alphabet = TextAlphabet();
  for (const auto& [source, target] : Encryption::mdicServer()) {
    alphabet.push_back(std::u16string(1, source));
    alphabet.push_back(std::u16string(1, target));
  }
  for (int round = 0; round < 400; ++round) {
    const std::u16string text = RandomText(rng, alphabet, 80);
    ASSERT_EQ(U16(Encryption::ReplaceValue(U8(text))), ReplaceSequentially(text, false));
    ASSERT_EQ(U16(Encryption::ReplaceEncryptValue(U8(text))), ReplaceSequentially(text, true));
  }
}

TEST(EncryptionServerTable, WritingThenReadingGivesBackTextWithoutNonAsciiSources) {
  std::mt19937 rng(5);
  std::vector<std::u16string> alphabet;
  for (char16_t c = 0; c < 0x80; ++c) alphabet.push_back(std::u16string(1, c));
  for (const char* s : {"漢", "ë", "€", "😀"}) alphabet.push_back(U16(s));
  const std::set<char16_t> sources = ServerSources();
  std::set<char16_t> targets;
  for (const auto& entry : Encryption::mdicServer()) targets.insert(entry.second);
  for (int round = 0; round < 500; ++round) {
    const std::u16string text = RandomText(rng, alphabet, 120);
    const std::u16string written = U16(Encryption::ReplaceEncryptValue(U8(text)));
    for (const char16_t c : written) {
      ASSERT_FALSE(targets.count(c)) << "target '" << char(c) << "' left in the written form";
      ASSERT_FALSE(c < 0x80 && sources.count(c)) << "ASCII source written";
    }
    ASSERT_EQ(U16(Encryption::ReplaceValue(U8(written))), text) << "round " << round;
  }
}

TEST(EncryptionServerTable, EverySourceReadsAsItsTarget) {
  for (const auto& [source, target] : Encryption::mdicServer()) {
    EXPECT_EQ(U16(Encryption::ReplaceValue(U8(std::u16string(1, source)))),
              std::u16string(1, target))
        << "U+" << std::hex << int(source);
  }
}

TEST(EncryptionServerTable, KnownVersionList) {
  EXPECT_EQ(Encryption::ReplaceEncryptValue("[\"1.0\",\"2\"]"), "Áéò.ÑéÄéÜéö");
  EXPECT_EQ(Encryption::ReplaceValue("Áéò.ÑéÄéÜéö"), "[\"1.0\",\"2\"]");
  // Other sources for the same targets, and the ASCII one, read the same.
  EXPECT_EQ(Encryption::ReplaceValue("§,×.Ц¶ξ,Ш,ψ"), "[\"1.0\",\"1\"]");
}

}  // namespace
