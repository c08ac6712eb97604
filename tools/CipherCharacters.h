#pragma once
// Plain text that cannot be scrambled: a character that is already one the scrambler writes for a
// plain character would read back as that plain character after unscrambling.
#include <cstddef>
#include <optional>
#include <string_view>

struct CipherCharacter {
  char16_t unit = 0;      // the UTF-16 unit found
  std::size_t byte = 0;   // its offset in the UTF-8 text
  char plain = 0;         // what it would read back as
};

// The first such character of `utf8` (valid UTF-8), or nothing when the text is safe to scramble.
[[nodiscard]] std::optional<CipherCharacter> FindCipherCharacter(std::string_view utf8);
