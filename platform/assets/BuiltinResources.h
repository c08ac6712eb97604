#pragma once
// Text resources shipped as plain files in the package folder (such as "ResListInApk").
#include <optional>
#include <string>

class BuiltinResources {
 public:
  BuiltinResources() = delete;

  // The text of <package>/<name>; nullopt when there is no such file. A name that is not one
  // plain file name (empty, a separator, "..", NUL) is refused with std::invalid_argument, so a
  // name can never reach outside the package folder. std::runtime_error when the file exists but
  // cannot be read.
  static std::optional<std::string> LoadText(const std::string& name);
};
