#pragma once
// Standard Base64 (RFC 4648 section 4: A-Z a-z 0-9 + /, '=' padding) over OpenSSL's block coder.
#include <string>
#include <string_view>

class Base64 {
 public:
  // Padded to a multiple of four characters, no line breaks.
  static std::string Encode(std::string_view bytes);
  // Strict: only the alphabet, a length that is a multiple of four, at most two '=' and only at
  // the end, and zero bits in the unused part of the last character. No whitespace is skipped.
  // Anything else throws CryptoError naming the offset of the first bad character.
  static std::string Decode(std::string_view text);
};
