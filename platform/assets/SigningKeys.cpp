/*
 * Turns PEM text into a list of Ed25519 public keys and checks signature texts against that list.
 * ReadFile loads a file and passes its text to FromPem, which cuts out each block and tries it
 * before keeping it. Check decodes a text through Signatures and tries signatures against keys
 * until one pair verifies; Sign writes the text form that Signatures reads. Unusable key or
 * signature text comes back as a Failure, while Sign lets a CryptoError through.
 */
#include "platform/assets/SigningKeys.h"

#include "platform/assets/ContentFiles.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Ed25519.h"

namespace {

// Matches the start of a PEM block of whatever type, so that a private key or certificate in the
// list is found and refused instead of skipped.
constexpr std::string_view BEGIN = "-----BEGIN ";
constexpr std::string_view PUBLIC_BEGIN = "-----BEGIN PUBLIC KEY-----";
constexpr std::string_view PUBLIC_END = "-----END PUBLIC KEY-----";
// A key list holds a handful of keys; anything longer is not one.
constexpr std::size_t MAX_KEYS = 16;

bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

Result<SigningKeys> SigningKeys::FromPem(std::string_view pem, std::string name) {
  SigningKeys keys;
  keys.name_ = std::move(name);
  std::size_t at = 0;
  while ((at = pem.find(BEGIN, at)) != std::string_view::npos) {
    if (pem.compare(at, PUBLIC_BEGIN.size(), PUBLIC_BEGIN) != 0) {
      // Blocks are counted from one: with two keys accepted, the message names block 3.
      return Failure{keys.name_ + ": block " + std::to_string(keys.pems_.size() + 1) + " is not a PUBLIC KEY"};
    }
    const std::size_t end = pem.find(PUBLIC_END, at);
    if (end == std::string_view::npos) {
      return Failure{keys.name_ + ": block " + std::to_string(keys.pems_.size() + 1) + " has no END line"};
    }
    // Runs from the BEGIN line through the last dash of the END line; text between blocks is
    // dropped, and the newline that closes the END line is put back.
    std::string block(pem.substr(at, end + PUBLIC_END.size() - at));
    block += '\n';
    try {
      // Verifying a zero signature tells a usable public key from anything else.
      (void)Ed25519::Verify("", std::string(Ed25519::SIGNATURE_SIZE, '\0'), block);
    } catch (const CryptoError& e) {
      return Failure{keys.name_ + ": key " + std::to_string(keys.pems_.size() + 1) + ": " + e.what()};
    }
    // Tested before the push, so a sixteenth key is accepted and a seventeenth fails.
    if (keys.pems_.size() == MAX_KEYS) return Failure{keys.name_ + ": more than " + std::to_string(MAX_KEYS) + " keys"};
    keys.pems_.push_back(std::move(block));
    at = end + PUBLIC_END.size();
  }
  if (keys.pems_.empty()) return Failure{keys.name_ + ": it holds no PUBLIC KEY block"};
  return keys;
}

Result<SigningKeys> SigningKeys::ReadFile(const std::string& file, std::string name) {
  std::optional<std::string> pem;
  try {
    pem = ContentFiles::ReadIfExists(file);
  } catch (const std::runtime_error& e) {
    return Failure{"cannot read " + name + ": " + e.what()};
  }
  if (!pem || pem->empty()) return Failure{name + " '" + file + "' does not exist or is empty"};
  // The name is moved only here because the failures above still use it.
  return FromPem(*pem, std::move(name));
}

Result<std::vector<std::string>> SigningKeys::Signatures(std::string_view text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (Space(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && !Space(text[end])) ++end;
    try {
      // Decoded first and counted after, so sixteen signatures pass and the seventeenth fails the
      // whole text.
      out.push_back(Base64::Decode(text.substr(at, end - at)));
    } catch (const CryptoError& e) {
      return Failure{"it does not hold a signature in Base64: " + std::string(e.what())};
    }
    // A handful of keys sign at once; more is not a signature text.
    if (out.size() > MAX_KEYS) return Failure{"it holds more than " + std::to_string(MAX_KEYS) + " signatures"};
    at = end;
  }
  if (out.empty()) return Failure{"it does not hold a signature in Base64: it is empty"};
  return out;
}

Result<void> SigningKeys::Check(std::string_view message, std::string_view text, std::string_view subject) const {
  const Result<std::vector<std::string>> signatures = Signatures(text);
  if (!signatures) return Failure{signatures.error()};
  // One matching pair is enough, whatever its place in either list. With no keys loaded the inner
  // loop does nothing and the check fails.
  for (const std::string& signature : signatures.value()) {
    for (const std::string& pem : pems_) {
      if (Ed25519::Verify(message, signature, pem)) return {};
    }
  }
  return Failure{std::string(subject) + " does not verify against " + name_};
}

std::string SigningKeys::Sign(std::string_view message, const std::vector<std::string>& privatePems) {
  std::string text;
  // The newline is the white space that Signatures splits on. An empty key list gives an empty
  // text, which Signatures refuses.
  for (const std::string& pem : privatePems) text += Base64::Encode(Ed25519::Sign(message, pem)) + "\n";
  return text;
}
