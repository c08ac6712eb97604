#pragma once
// The folder `shell-tool serve --content` publishes. A request names a file by its path below the
// folder; the answer is only ever a regular file inside it: ".." segments are refused, and a path
// whose real location (symbolic links followed) is outside the folder is not found.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Result.h"

class ContentFolder {
 public:
  // The folder `dir` must exist and be a directory; the failure says why not.
  static Result<ContentFolder> Open(const std::string& dir);

  enum class Outcome { kFile, kBadPath, kNotFound };
  struct Lookup {
    Outcome outcome = Outcome::kNotFound;
    std::filesystem::path file;  // kFile: its real location
  };

  // `relative`: the decoded request path below the folder, segments separated by '/'. Empty and
  // "." segments are skipped; a ".." segment or a NUL byte make it kBadPath.
  Lookup Find(std::string_view relative) const;

  const std::filesystem::path& root() const { return root_; }

 private:
  explicit ContentFolder(std::filesystem::path root) : root_(std::move(root)) {}

  std::filesystem::path root_;  // canonical
};
