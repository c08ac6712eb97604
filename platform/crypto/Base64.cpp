/*
 * Converts bytes to Base64 text and back, leaving the conversion to OpenSSL and adding stricter
 * checks around it. Decode tests the length, the alphabet and the unused bits with a table built
 * at compile time, and only then calls the block decoder. That order matters because
 * EVP_DecodeBlock by itself trims surrounding white space and counts padding as data.
 */
#include "platform/crypto/Base64.h"

#include <array>
#include <cstdint>
#include <limits>

#include <openssl/evp.h>

#include "platform/crypto/CryptoError.h"

namespace {

// Has its two top bits set, which no value from 0 to 63 has; Decode relies on this to find bad
// characters with the mask 0xC0.
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr std::array<std::uint8_t, 256> kValues = MakeTable();

// The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
std::uint8_t ValueAt(std::string_view text, std::size_t i) { return kValues[static_cast<unsigned char>(text[i])]; }

[[noreturn]] void Fail(const std::string& why) { throw CryptoError("not Base64: " + why); }

}  // namespace

std::string Base64::Encode(std::string_view bytes) {
  // The text length must fit in an int: at the limit of 1610612730 bytes it is 2147483640.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) / 4 * 3 - 3) {
    throw CryptoError("too many bytes for Base64 encoding");
  }
  const std::size_t length = (bytes.size() + 2) / 3 * 4;
  // EVP_EncodeBlock writes a terminating NUL after the text.
  std::string text(length + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  if (written < 0 || static_cast<std::size_t>(written) != length) throw CryptoError("Base64 encoding failed");
  text.resize(length);
  return text;
}

std::string Base64::Decode(std::string_view text) {
  if (text.size() % 4 != 0) Fail("its length " + std::to_string(text.size()) + " is not a multiple of 4");
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) Fail("the text is too long");
  if (text.empty()) return {};
  std::size_t padding = 0;
  // The length is a positive multiple of 4 by now, so both of the last two characters exist.
  if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t data = text.size() - padding;
  // One pass over the alphabet with a single branch per block of four; the exact offset is only
  // looked for once something is wrong.
  std::uint8_t bad = 0;
  std::size_t i = 0;
  for (; i + 4 <= data; i += 4) {
    bad |= static_cast<std::uint8_t>((ValueAt(text, i) | ValueAt(text, i + 1) | ValueAt(text, i + 2) |
                                      ValueAt(text, i + 3)) &
                                     0xC0);
  }
  for (; i < data; ++i) bad |= static_cast<std::uint8_t>(ValueAt(text, i) & 0xC0);
  if (bad != 0) {
    for (std::size_t k = 0; k < data; ++k) {
      if (ValueAt(text, k) == kInvalid) Fail("character at offset " + std::to_string(k) + " is not in the alphabet");
    }
  }
  // Padding leaves 4 (one '=') or 2 (two '=') bits of the last character unused; they must be 0.
  if (padding == 1 && (ValueAt(text, data - 1) & 0x03) != 0) Fail("the last character has bits set past the data");
  // "TQ==" passes because Q is 16, binary 010000; "TR==" fails because R is 17, and the lost bit
  // would make both decode to the same byte.
  if (padding == 2 && (ValueAt(text, data - 1) & 0x0F) != 0) Fail("the last character has bits set past the data");

  std::string bytes(text.size() / 4 * 3, '\0');
  const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (decoded < 0 || static_cast<std::size_t>(decoded) != bytes.size()) Fail("the block decoder refused it");
  // The decoder yields 3 bytes for each block and counts the padding as zeros: "TQ==" gives 3
  // bytes, of which 1 is kept.
  bytes.resize(bytes.size() - padding);
  return bytes;
}
