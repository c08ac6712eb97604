// Any text under any key through AESDecrypt: it never throws and always returns valid UTF-8 with
// no U+0000; whatever decrypts re-encrypts to the same text when the plaintext had no U+0000 or
// ill-formed part. The first input byte picks how much of the rest is the key.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/UtilityEncrypt.h"
#include "platform/core/Log.h"
#include "platform/core/TextUnits.h"

namespace {
void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_aes_decrypt: %s\n", what);
    std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    Log::SetConsoleOutput(nullptr);
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  const std::size_t keyLength = std::min<std::size_t>(data[0] % 40, size - 1);
  const std::string key(reinterpret_cast<const char*>(data + 1), keyLength);
  const std::string text(reinterpret_cast<const char*>(data + 1 + keyLength), size - 1 - keyLength);
  const std::string plain = UtilityEncrypt::AESDecrypt(text, key);
  Require(TextUnits::ReplaceInvalidUtf8(plain) == plain, "the plaintext is not valid UTF-8");
  Require(plain.find('\0') == std::string::npos, "the plaintext holds U+0000");
  if (!plain.empty()) {
    const std::string again = UtilityEncrypt::AESEncrypt(plain, key);
    Require(!again.empty(), "a key that decrypts does not encrypt");
    Require(UtilityEncrypt::AESDecrypt(again, key) == plain, "a decrypted text does not round-trip");
  }
  return 0;
}
