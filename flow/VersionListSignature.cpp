/*
 * Signs a version list by inserting one member right after the object's opening brace, and
 * verifies it by cutting that member out and checking the remaining bytes. Both directions edit
 * raw text without parsing it, because the signatures cover the exact bytes, white space included.
 * They therefore have to agree on the brace position and the member's spelling.
 */
#include "flow/VersionListSignature.h"

namespace {

bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Prefix() { return "\"" + std::string(VersionListSignature::MEMBER) + "\":\""; }

}  // namespace

std::size_t VersionListSignature::OpeningBrace(std::string_view text) {
  std::size_t at = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  while (at < text.size() && Space(text[at])) ++at;
  return at < text.size() && text[at] == '{' ? at : std::string_view::npos;
}

Result<std::string> VersionListSignature::Sign(const std::string& plain, const std::vector<std::string>& privatePems) {
  const std::size_t brace = OpeningBrace(plain);
  if (brace == std::string::npos) return Failure{"a version list to sign must be a JSON object"};
  if (plain.compare(brace + 1, Prefix().size(), Prefix()) == 0) return Failure{"the version list is signed already"};
  std::string signatures = SigningKeys::Sign(plain, privatePems);
  // A JSON string cannot hold a raw line break, so spaces separate the signatures.
  for (char& c : signatures) {
    if (c == '\n') c = ' ';
  }
  while (!signatures.empty() && signatures.back() == ' ') signatures.pop_back();
  // An object without members gets no comma: {} becomes {"ListSignature":"S"}, but {"a":1} becomes
  // {"ListSignature":"S","a":1}.
  std::size_t next = brace + 1;
  while (next < plain.size() && Space(plain[next])) ++next;
  const bool empty = next < plain.size() && plain[next] == '}';
  return plain.substr(0, brace + 1) + Prefix() + signatures + "\"" + (empty ? "" : ",") + plain.substr(brace + 1);
}

Result<std::string> VersionListSignature::Verify(const std::string& text, const SigningKeys& keys) {
  const std::size_t brace = OpeningBrace(text);
  const std::string prefix = Prefix();
  if (brace == std::string::npos || text.compare(brace + 1, prefix.size(), prefix) != 0) {
    return Failure{"it is not signed (no \"" + std::string(MEMBER) + "\" member first)"};
  }
  const std::size_t value = brace + 1 + prefix.size();
  const std::size_t close = text.find('"', value);
  if (close == std::string::npos) return Failure{"its signature member is not closed"};
  std::size_t after = close + 1;
  // Undoes the comma Sign adds; it is absent when the plain object was empty, and white space
  // after it belongs to the signed bytes.
  if (after < text.size() && text[after] == ',') ++after;
  const std::string plain = text.substr(0, brace + 1) + text.substr(after);
  const Result<void> verified = keys.Check(plain, std::string_view(text).substr(value, close - value), "its signature");
  if (!verified) return Failure{verified.error()};
  return plain;
}
