// The string cipher for script code.
#include <optional>
#include <string>

#include "device/UtilityEncrypt.h"
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"

namespace {
// A missing key (nil, or no argument) means the default key.
std::string Encrypt(const std::optional<std::string>& text, const std::optional<std::string>& key) {
  return UtilityEncrypt::AESEncrypt(text, key);
}
// The one-argument form passes std::nullopt as the key, the same value that a nil key gives in the
// form above, so both lead to the default key.
std::string EncryptDefault(const std::optional<std::string>& text) { return UtilityEncrypt::AESEncrypt(text, std::nullopt); }
std::string Decrypt(const std::optional<std::string>& text, const std::optional<std::string>& key) {
  return UtilityEncrypt::AESDecrypt(text, key);
}
std::string DecryptDefault(const std::optional<std::string>& text) { return UtilityEncrypt::AESDecrypt(text, std::nullopt); }
}  // namespace

void BindUtilityEncrypt() {
  // Each cipher name is bound twice, with and without the key argument. No "new" is bound: script
  // code uses the class as a table of static members. Missing text is passed on to the cipher as
  // it is, not refused here.
  ScriptBinding<UtilityEncrypt>("UtilityEncrypt")
      .Summary("AES-CBC string cipher: Base64 ciphertexts, UTF-8 plaintexts; \"\" on failure")
      .StaticProperty<&UtilityEncrypt::Key>("Key")
      .Static<&Encrypt>("AESEncrypt")
      .Static<&EncryptDefault>("AESEncrypt")
      .Static<&Decrypt>("AESDecrypt")
      .Static<&DecryptDefault>("AESDecrypt")
      .Static<&UtilityEncrypt::GeneraKey>("GeneraKey");
}
