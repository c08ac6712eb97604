#pragma once
// What a content build changes for the people it is published to, printed by build-content
// before it replaces the catalog in OUT: the bundles added, changed and removed against the
// catalog there, what a player on each of the last three published catalogs downloads (patches
// where the new catalog lists one from the bundle that player has), and a warning when an
// unsigned build replaces a signed catalog.
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/assets/ContentCatalog.h"
#include "tools/ContentHistory.h"

class ContentChangeReport {
 public:
  // `out` still holds what was published before; `history` is its history before this build.
  static void Print(const std::filesystem::path& out, const ContentCatalog& next, const ContentHistory& history,
                    bool signedBuild);

  // "1 bundle", "2 bundles"; "1 patch", "2 patches".
  static std::string Counted(std::size_t count, const std::string& noun);
};
