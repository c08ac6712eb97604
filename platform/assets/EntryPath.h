#pragma once
#include <string>

// Paths between the entries of one bundle: a document names another entry relative to its own
// folder ("../pictures/icons.png").
class EntryPath {
 public:
  EntryPath() = delete;
  // The entry `relative` names from `fromEntry`; FormatError when it is absolute, empty, holds
  // a backslash or NUL, names a folder, or climbs above the bundle's root.
  static std::string Resolve(const std::string& fromEntry, const std::string& relative);
  // The file name without its folder and without everything from its first '.' on.
  static std::string Stem(const std::string& entry);
};
