// Any bytes through the scrambler. Valid UTF-8: scrambling keeps the unit length and unscrambles
// to what unscrambling the input gives (the input itself when it holds no cipher character), and
// the server table keeps the length and writes then reads back ASCII-only text. Invalid UTF-8:
// every operation throws FormatError with the offset a plain reference check finds, and nothing
// else.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "flow/Encryption.h"
#include "platform/core/Errors.h"
#include "platform/core/TextUnits.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_scrambler: %s\n", what);
    std::abort();
  }
}

// Offset of the first byte that does not start a well-formed sequence, or npos.
std::size_t FirstInvalidByte(std::string_view s) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned b = byte(i);
    std::size_t length = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (b < 0x80) {
      length = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return i;
    }
    if (i + length > s.size()) return i;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned c = byte(i + k);
      if (k == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80) return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

using Operation = std::string (*)(std::string_view);
constexpr Operation kOperations[] = {Encryption::EncrypConfig, Encryption::DeEncrypConfig,
                                     Encryption::ReplaceValue, Encryption::ReplaceEncryptValue};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t invalidAt = FirstInvalidByte(input);

  if (invalidAt != std::string_view::npos) {
    const std::string expected = "invalid UTF-8 at byte " + std::to_string(invalidAt);
    for (const Operation operation : kOperations) {
      try {
        operation(input);
        Require(false, "invalid UTF-8 accepted");
      } catch (const FormatError& e) {
        Require(expected == e.what(), "wrong offset for invalid UTF-8");
      }
    }
    return 0;
  }

  const std::u16string units = TextUnits::FromUtf8(input);
  Require(TextUnits::ToUtf8(units) == input, "UTF-8 does not survive decoding and encoding");

  const std::string scrambled = Encryption::EncrypConfig(input);
  Require(TextUnits::FromUtf8(scrambled).size() == units.size(), "scrambling changed the length");
  const std::string unscrambled = Encryption::DeEncrypConfig(scrambled);
  Require(unscrambled == Encryption::DeEncrypConfig(input), "scramble/unscramble mismatch");
  bool hasCipher = false;
  for (const char16_t c : units) hasCipher |= Encryption::deencryptDic()->Find(c).has_value();
  if (!hasCipher) Require(unscrambled == input, "scrambled text does not unscramble to itself");

  const std::string read = Encryption::ReplaceValue(input);
  const std::string written = Encryption::ReplaceEncryptValue(input);
  Require(TextUnits::FromUtf8(read).size() == units.size(), "ReplaceValue changed the length");
  Require(TextUnits::FromUtf8(written).size() == units.size(),
          "ReplaceEncryptValue changed the length");
  static const std::set<char16_t> nonAsciiSources = [] {
    std::set<char16_t> sources;
    for (const auto& entry : Encryption::mdicServer()) {
      if (entry.first >= 0x80) sources.insert(entry.first);
    }
    return sources;
  }();
  bool hasNonAsciiSource = false;
  for (const char16_t c : units) hasNonAsciiSource |= nonAsciiSources.count(c) > 0;
  if (!hasNonAsciiSource) {
    Require(Encryption::ReplaceValue(written) == input, "server table does not read back");
  }
  return 0;
}
