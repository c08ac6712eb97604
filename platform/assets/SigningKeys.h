#pragma once
// The Ed25519 public keys a signature may verify against, and the text form of signatures.
//
// A key file is a key list: one or more PEM "PUBLIC KEY" blocks (as `shell-tool keygen` writes
// them), so that a package can carry the new key beside the old one while keys rotate. A
// signature text holds one or more Base64 signatures separated by white space (one a line in a
// signature file): signed with several private keys, it verifies for a shell that has any one of
// the public keys.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"

class SigningKeys {
 public:
  // The keys of a PEM text; `name` names them in messages ("the content key (--content-key)").
  // The failure says what is wrong: no key, a block that is not an Ed25519 public key.
  static Result<SigningKeys> FromPem(std::string_view pem, std::string name);
  // The same from a file; a file that is missing, empty or unreadable fails.
  static Result<SigningKeys> ReadFile(const std::string& file, std::string name);

  std::size_t Count() const { return pems_.size(); }

  // Whether some signature of `text` verifies over `message` with some key. The failure says why
  // not: "<subject> does not verify against <name>", or that the text holds no Base64 signature.
  Result<void> Check(std::string_view message, std::string_view text, std::string_view subject) const;

  // The signature text of `message` signed with each private key: one Base64 line per key.
  // CryptoError when a key is not an Ed25519 private key.
  static std::string Sign(std::string_view message, const std::vector<std::string>& privatePems);

  // The Base64 signatures of a text, in order; the failure names the first that is not one.
  static Result<std::vector<std::string>> Signatures(std::string_view text);

 private:
  std::vector<std::string> pems_;
  std::string name_;
};
