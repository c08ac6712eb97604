#pragma once
// Conversion between UTF-8 byte strings (files, the network, script strings) and UTF-16 text
// units, the form in which the platform's string routines count and index characters.
#include <string>
#include <string_view>

class TextUnits {
 public:
  // Strict decoding: overlong forms, UTF-8-encoded surrogates, code points above U+10FFFF, stray
  // continuation bytes and truncated sequences throw FormatError "invalid UTF-8 at byte N", where
  // N is the 0-based offset of the first byte of the sequence that cannot be decoded.
  // A character outside the basic plane becomes a surrogate pair (two units).
  static std::u16string FromUtf8(std::string_view utf8);

  // Well-formed surrogate pairs become one 4-byte character. A lone surrogate (a high one not
  // followed by a low one, or a low one not preceded by a high one) has no UTF-8 form and is
  // written as U+FFFD, so the output is always valid UTF-8.
  static std::string ToUtf8(std::u16string_view units);

  // The text with every ill-formed part replaced by U+FFFD, one replacement per maximal part that
  // could begin a well-formed sequence (the usual decoder practice), so valid text comes back
  // unchanged and the result is always valid UTF-8.
  static std::string ReplaceInvalidUtf8(std::string_view utf8);
  // Whether the text is well-formed UTF-8 (what ReplaceInvalidUtf8 leaves unchanged).
  static bool IsValidUtf8(std::string_view utf8);
};
