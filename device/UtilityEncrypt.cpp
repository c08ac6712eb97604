#include "device/UtilityEncrypt.h"

#include <string_view>

#include "platform/core/Log.h"
#include "device/DeviceSettings.h"
#include "platform/core/TextUnits.h"
#include "platform/crypto/AesCbc.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/CryptoError.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The key's bytes: the setting's when none is given. `storage` keeps a repaired copy when the
// text is not well-formed UTF-8.
std::string_view KeyBytes(const std::optional<std::string>& key, std::string& storage) {
  const std::string& text = (!key || key->empty()) ? DeviceSettings().Get("aes-key") : *key;
  if (TextUnits::IsValidUtf8(text)) return text;
  storage = TextUnits::ReplaceInvalidUtf8(text);
  return storage;
}

// UTF-8 with every U+0000 left out; ill-formed parts become U+FFFD first, so a zero byte that
// ends a broken sequence is still a character of its own.
std::string WithoutNul(std::string text) {
  if (!TextUnits::IsValidUtf8(text)) text = TextUnits::ReplaceInvalidUtf8(text);
  if (text.find('\0') != std::string::npos) std::erase(text, '\0');
  return text;
}

}  // namespace

std::string UtilityEncrypt::Key() { return DeviceSettings().Get("aes-key"); }

const std::string& UtilityEncrypt::_key1() {
  // The setting's values are kept for the life of the settings, so the same text is the same
  // address: the vector is parsed again only when the setting changed.
  const std::string& text = DeviceSettings().Get("aes-iv");
  thread_local const std::string* parsedFrom = nullptr;
  thread_local std::string parsed;
  if (parsedFrom == &text) return parsed;
  if (text.size() != 32) throw SettingsError("setting 'aes-iv' must be 32 hex digits (16 bytes)");
  std::string bytes(16, '\0');
  for (std::size_t i = 0; i < 16; ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) throw SettingsError("setting 'aes-iv' must be 32 hex digits (16 bytes)");
    bytes[i] = static_cast<char>(high * 16 + low);
  }
  parsed = std::move(bytes);
  parsedFrom = &text;
  return parsed;
}

std::string UtilityEncrypt::AESEncrypt(const std::optional<std::string>& plainText,
                                       const std::optional<std::string>& key) {
  try {
    if (!plainText) throw CryptoError("no plaintext");
    std::string keyStorage;
    const std::string_view keyBytes = KeyBytes(key, keyStorage);
    if (TextUnits::IsValidUtf8(*plainText)) return Base64::Encode(AesCbc::Encrypt(*plainText, keyBytes, _key1()));
    return Base64::Encode(AesCbc::Encrypt(TextUnits::ReplaceInvalidUtf8(*plainText), keyBytes, _key1()));
  } catch (const SettingsError& e) {
    Log::Error(e.what());
  } catch (const std::exception&) {
    // The fixed text alone: the reason could tell an observer about the key.
  }
  Log::Error(ENCRYPT_FAILED);
  return {};
}

std::string UtilityEncrypt::AESDecrypt(const std::optional<std::string>& showText,
                                       const std::optional<std::string>& key) {
  try {
    if (!showText) throw CryptoError("no ciphertext");
    std::string keyStorage;
    const std::string_view keyBytes = KeyBytes(key, keyStorage);
    return WithoutNul(AesCbc::Decrypt(Base64::Decode(*showText), keyBytes, _key1()));
  } catch (const SettingsError& e) {
    Log::Error(e.what());
  } catch (const std::exception&) {
    // The fixed text alone, as for encryption.
  }
  Log::Error(DECRYPT_FAILED);
  return {};
}

std::string UtilityEncrypt::GeneraKey(const std::string& origion) {
  std::u16string units = TextUnits::FromUtf8(TextUnits::ReplaceInvalidUtf8(origion));
  if (units.size() > 15) {
    units.resize(16);
  } else {
    units.append(16 - units.size(), u'0');
  }
  return TextUnits::ToUtf8(units);
}
