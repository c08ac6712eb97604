#pragma once
// Checks for names that come from content catalogs and end up in file paths or addresses. A
// catalog is outside input (downloaded), so nothing from it reaches the file system unchecked.
#include <string>
#include <string_view>

#include "platform/core/Result.h"

class PathRules {
 public:
  PathRules() = delete;

  // Whether `name` can be one segment of a path; the failure says why not (empty, '/', '\\', "..", NUL).
  static Result<void> CheckSafeName(std::string_view name);
  static bool IsSafeName(std::string_view name) { return CheckSafeName(name).ok(); }

  // A relative path of safe names joined by '/': no leading '/', no empty segment.
  static bool IsSafeRelativePath(std::string_view path);

  // "http://..." or "https://..." (scheme in any case) with something after the "//".
  static bool IsRemoteAddress(std::string_view address);

  // 64 hexadecimal digits, either case.
  static bool IsSha256Hex(std::string_view text);

  // The local file an address names (FileAddress's rule: "file://", "file://localhost", plain).
  static std::string LocalPathOf(const std::string& address);
};
