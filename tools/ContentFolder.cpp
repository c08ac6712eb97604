#include "tools/ContentFolder.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

Result<ContentFolder> ContentFolder::Open(const std::string& dir) {
  std::error_code ec;
  const fs::path root = fs::canonical(dir, ec);
  if (ec) return Failure{ec.message()};
  if (!fs::is_directory(root, ec)) return Failure{ec ? ec.message() : "not a directory"};
  return ContentFolder(root);
}

ContentFolder::Lookup ContentFolder::Find(std::string_view relative) const {
  if (relative.find('\0') != std::string_view::npos) return {Outcome::kBadPath, {}};
  // Joined one segment at a time: a segment never holds a '/', so an absolute-looking request
  // ("/content//etc/x") cannot replace the folder the way path / "/etc/x" would.
  fs::path candidate = root_;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    const std::string_view segment = relative.substr(start, end - start);
    if (segment == "..") return {Outcome::kBadPath, {}};
    if (!segment.empty() && segment != ".") candidate /= fs::path(std::string(segment));
    start = end + 1;
  }
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(candidate, ec);
  if (ec) return {Outcome::kNotFound, {}};
  const auto [rootEnd, realEnd] = std::mismatch(root_.begin(), root_.end(), real.begin(), real.end());
  if (rootEnd != root_.end()) return {Outcome::kNotFound, {}};  // a link led outside the folder
  if (!fs::is_regular_file(real, ec)) return {Outcome::kNotFound, {}};
  return {Outcome::kFile, real};
}
