#pragma once
// Keeps the text of the two steering documents (the packaged client configuration and the version
// list) away from casual reading. This is a disguise, not protection: the tables are fixed and in
// every client.
//
// Configuration table: each of 72 ASCII characters (letters, digits, { [ } ] _ " : , . /) is
// written as one of its three cipher characters, picked at random; reading maps every cipher
// character back. Server table: an independent source -> target map for script texts whose digits
// and JSON list punctuation are disguised.
//
// All work is on UTF-16 units: a character outside the basic plane is two units, and since no
// surrogate is in either table it passes through unchanged. Input and output are UTF-8; invalid
// UTF-8 input throws FormatError. Frame thread only.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Encryption {
 public:
  // Plain character -> its three cipher characters.
  struct EncryptDic {
    std::vector<std::pair<char16_t, std::u16string>> entries;  // in table order
    std::array<std::array<char16_t, 3>, 128> byPlain{};        // all zero: not a plain character

    // The three cipher characters of `plain`, or nullptr when it is outside the table.
    const std::array<char16_t, 3>* Find(char16_t plain) const;
    std::size_t size() const { return entries.size(); }
    bool operator==(const EncryptDic&) const = default;
  };

  // Cipher character -> plain character.
  struct DeencryptDic {
    std::vector<std::pair<char16_t, char16_t>> entries;  // in table order
    // Indexed by any unit: its plain character, or the unit itself when it is not a cipher
    // character. Reading is then one load per unit with no branch.
    std::array<char16_t, 65536> byUnit{};

    std::optional<char16_t> Find(char16_t cipher) const;
    std::size_t size() const { return entries.size(); }
    bool operator==(const DeencryptDic&) const = default;
  };

  // (source, target) pairs; order matters, see ReplaceValue and ReplaceEncryptValue.
  using ServerTable = std::vector<std::pair<char16_t, char16_t>>;

  // Cipher characters become their plain characters; every other unit is kept. Same unit length.
  static std::string DeEncrypConfig(std::string_view data);

  // Plain characters become one of their three cipher characters, drawn uniformly from a
  // generator seeded from the clock on each call; every other unit is kept. Same unit length.
  static std::string EncrypConfig(std::string_view data);

  // Runs the server table in order, each entry replacing every `source` by its `target` in the
  // result of the previous entry.
  static std::string ReplaceValue(std::string_view str);

  // Runs the server table in order, each entry replacing every `target` by its `source`; the first
  // entry naming a target takes all of its occurrences.
  static std::string ReplaceEncryptValue(std::string_view str);

  // Builds encryptDic and deencryptDic anew (always the same content), replacing earlier ones.
  static void InitConfigEncryptDic();

  // Read access for tests and tools.
  static const EncryptDic* encryptDic() { return encryptDic_.get(); }      // null until built
  static const DeencryptDic* deencryptDic() { return deencryptDic_.get(); }  // null until built
  static const ServerTable& mdicServer();  // built on first use, never changes

 private:
  static std::unique_ptr<EncryptDic> encryptDic_;
  static std::unique_ptr<DeencryptDic> deencryptDic_;
};
