#pragma once
// The string cipher offered to script code: AES-CBC with PKCS #7 padding, ciphertexts as Base64
// text, plaintexts as UTF-8. The default key and the vector are the settings "aes-key" and
// "aes-iv"; neither is ever printed. The operations never throw: a failure is logged with a fixed
// text that carries no reason, and the result is the empty string.
//
// Safe from any thread; nothing is kept between calls but the cipher contexts of each thread.
#include <optional>
#include <string>

class UtilityEncrypt {
 public:
  static constexpr const char* ENCRYPT_FAILED = "ARS加密失败";
  static constexpr const char* DECRYPT_FAILED = "ARS解密失败";

  // The default key: the "aes-key" setting.
  static std::string Key();
  // Base64 of the ciphertext of the UTF-8 plaintext under the key (Key() when null or empty), or
  // "" with ENCRYPT_FAILED logged: a null plaintext, a key that is not 16, 24 or 32 bytes of
  // UTF-8. Ill-formed UTF-8 in the plaintext is encrypted as U+FFFD, as decryption would show it.
  static std::string AESEncrypt(const std::optional<std::string>& plainText, const std::optional<std::string>& key);
  // The plaintext, with every U+0000 removed and ill-formed UTF-8 shown as U+FFFD, or "" with
  // DECRYPT_FAILED logged: text that is not strict Base64, a key of a bad length, a ciphertext that
  // is not a positive multiple of 16 bytes, bad padding (what a wrong key usually leaves).
  static std::string AESDecrypt(const std::optional<std::string>& showText, const std::optional<std::string>& key);
  // A 16-character key from any text: its first 16 characters (UTF-16 units), or the text padded
  // with "0" to 16.
  static std::string GeneraKey(const std::string& origion);

 private:
  // The vector's 16 bytes, from the 32 hex digits of the "aes-iv" setting. SettingsError (naming
  // the setting, not its value) when it has another form.
  static const std::string& _key1();
};
