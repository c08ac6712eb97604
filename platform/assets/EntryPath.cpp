/*
 * Works on entry names as plain text, without looking into a bundle. Resolve refuses unusable text
 * first, then joins the rest to the naming entry's folder and folds it part by part on a stack.
 * What it returns therefore has no empty, "." or ".." parts.
 */
#include "platform/assets/EntryPath.h"

#include <vector>

#include "platform/core/Errors.h"

std::string EntryPath::Resolve(const std::string& fromEntry, const std::string& relative) {
  if (relative.empty() || relative.front() == '/' || relative.find('\\') != std::string::npos ||
      relative.find('\0') != std::string::npos) {
    throw FormatError("'" + relative + "' is not a relative path inside the bundle");
  }
  const std::size_t lastPart = relative.rfind('/');
  const std::string last = lastPart == std::string::npos ? relative : relative.substr(lastPart + 1);
  // Checked before the folding, which drops empty parts: "icons/" would otherwise come out as the
  // entry "icons".
  if (last.empty() || last == "." || last == "..") throw FormatError("'" + relative + "' names a folder, not an entry");
  std::vector<std::string> parts;
  const std::size_t lastSlash = fromEntry.rfind('/');
  const std::string base = lastSlash == std::string::npos ? std::string() : fromEntry.substr(0, lastSlash + 1);
  const std::string joined = base + relative;
  std::size_t start = 0;
  // From "ui/main.json", "../pictures/icons.png" joins to "ui/../pictures/icons.png"; ".." pops
  // "ui", leaving "pictures/icons.png".
  while (start <= joined.size()) {
    std::size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    const std::string part = joined.substr(start, slash - start);
    if (part == "..") {
      // Tested at each step, so a path that climbs out and comes back in is refused too.
      if (parts.empty()) throw FormatError("'" + relative + "' leaves the bundle");
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  if (parts.empty()) throw FormatError("'" + relative + "' names no entry");
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

std::string EntryPath::Stem(const std::string& entry) {
  const std::size_t slash = entry.rfind('/');
  std::string file = slash == std::string::npos ? entry : entry.substr(slash + 1);
  const std::size_t dot = file.find('.');
  // "icons.2x.png" gives "icons"; ".hidden" stays whole, so a name is not cut to nothing.
  return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}
