#pragma once
// The signature a signed version list carries inside itself: the first member of its object,
// {"ListSignature":"<Base64> <Base64>", ...}, one Base64 Ed25519 signature per signing key
// (several while keys rotate) over the plain document exactly as it was without that member.
// A shell without the version-list key reads the member as one more key it ignores; a shell with
// the key (--version-list-key) uses the list only when a signature verifies. The scrambler leaves
// the signature's characters alone or maps them back exactly, so it survives scrambling.
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/SigningKeys.h"
#include "platform/core/Result.h"

class VersionListSignature {
 public:
  VersionListSignature() = delete;

  static constexpr std::string_view MEMBER = "ListSignature";

  // The plain document with the signature member put first. The failure says why it cannot be
  // signed (not a JSON object, signed already). CryptoError for a key that is not a private key.
  static Result<std::string> Sign(const std::string& plain, const std::vector<std::string>& privatePems);

  // The document without its signature member, once one of its signatures verifies with one of
  // the keys; the failure says why not (no signature member, not Base64, no key verifies).
  static Result<std::string> Verify(const std::string& text, const SigningKeys& keys);

 private:
  // Where the object's '{' is (after white space and a byte-order mark); npos when it is not there.
  static std::size_t OpeningBrace(std::string_view text);
};
