// The string cipher for script code.
#include <optional>
#include <string>

#include "device/UtilityEncrypt.h"
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"

namespace {
// A missing key (nil, or no argument) means the default key.
std::string Encrypt(const std::optional<std::string>& text, const std::optional<std::string>& key) {
  // Both optionals are passed on unchanged, so the choice of the default key is made in
  // UtilityEncrypt and not repeated here.
  return UtilityEncrypt::AESEncrypt(text, key);
}
// The one-argument form gives the same result as the two-argument form with a nil key.
std::string EncryptDefault(const std::optional<std::string>& text) { return UtilityEncrypt::AESEncrypt(text, std::nullopt); }
std::string Decrypt(const std::optional<std::string>& text, const std::optional<std::string>& key) {
  return UtilityEncrypt::AESDecrypt(text, key);
}
std::string DecryptDefault(const std::optional<std::string>& text) { return UtilityEncrypt::AESDecrypt(text, std::nullopt); }
}  // namespace

// Registers two overloads under each cipher name, with and without a key. Text has to be decrypted
// under the key it was encrypted with, so the two sides must agree on whether they pass one.
// Failure comes back as an empty string, which callers should check for. GeneraKey turns "abc"
// into "abc" followed by thirteen zeros.
void BindUtilityEncrypt() {
  ScriptBinding<UtilityEncrypt>("UtilityEncrypt")
      .Summary("AES-CBC string cipher: Base64 ciphertexts, UTF-8 plaintexts; \"\" on failure")
      .StaticProperty<&UtilityEncrypt::Key>("Key")
      .Doc("the default key (the aes-key setting)")
      .Static<&Encrypt>("AESEncrypt")
      .Doc("Base64 of `text` encrypted under `key` (the default key when nil or empty); \"\" on failure", {"text", "key"})
      .Static<&EncryptDefault>("AESEncrypt")
      .Doc("Base64 of `text` encrypted under the default key; \"\" on failure", {"text"})
      .Static<&Decrypt>("AESDecrypt")
      .Doc("the plaintext of Base64 `text` under `key` (the default key when nil or empty); \"\" on failure", {"text", "key"})
      .Static<&DecryptDefault>("AESDecrypt")
      .Doc("the plaintext of Base64 `text` under the default key; \"\" on failure", {"text"})
      .Static<&UtilityEncrypt::GeneraKey>("GeneraKey")
      .Doc("a 16-character key from `origion`: its first 16 characters, or it padded with \"0\" to 16", {"origion"});
}
