#include "tools/CipherCharacters.h"

#include <string>

#include "flow/Encryption.h"
#include "platform/core/TextUnits.h"

std::optional<CipherCharacter> FindCipherCharacter(std::string_view utf8) {
  if (Encryption::deencryptDic() == nullptr) Encryption::InitConfigEncryptDic();
  const Encryption::DeencryptDic& dic = *Encryption::deencryptDic();
  std::size_t byte = 0;
  for (const char16_t c : TextUnits::FromUtf8(utf8)) {
    if (const auto plain = dic.Find(c)) return CipherCharacter{c, byte, static_cast<char>(*plain)};
    // Each unit of a surrogate pair accounts for half of the pair's four bytes.
    byte += c < 0x80 ? 1 : c < 0x800 ? 2 : (c >= 0xD800 && c < 0xE000) ? 2 : 3;
  }
  return std::nullopt;
}
