#include "platform/assets/PathRules.h"

#include "platform/core/FileAddress.h"

#include <cctype>

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Only the text is lowered, so the prefix must be passed in lower case.
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

Result<void> PathRules::CheckSafeName(std::string_view name) {
  if (name.empty()) return Failure{"is empty"};
  if (name.find('/') != std::string_view::npos) return Failure{"contains '/'"};
  if (name.find('\\') != std::string_view::npos) return Failure{"contains '\\'"};
  if (name.find('\0') != std::string_view::npos) return Failure{"contains a NUL byte"};
  if (name.find("..") != std::string_view::npos) return Failure{"contains \"..\""};
  if (name == ".") return Failure{"is \".\""};
  return {};
}

bool PathRules::IsSafeRelativePath(std::string_view path) {
  if (path.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    // A leading, doubled or trailing '/' yields an empty segment, which fails the name check:
    // "a//b" splits into "a", "" and "b".
    const std::string_view segment = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (!IsSafeName(segment)) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool PathRules::IsRemoteAddress(std::string_view address) {
  std::size_t rest = 0;
  if (StartsWithNoCase(address, "http://")) {
    rest = 7;
  } else if (StartsWithNoCase(address, "https://")) {
    rest = 8;
  } else {
    return false;
  }
  return address.size() > rest && address.find('\0') == std::string_view::npos;
}

bool PathRules::IsSha256Hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string PathRules::LocalPathOf(const std::string& address) { return FileAddress::PathOf(address); }
