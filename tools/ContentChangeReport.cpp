/*
 * Tells the operator what publishing a new catalog means for players, by comparing bundle hashes.
 * Print reduces the catalog in OUT and the new one to maps from folder name to hash, lists the
 * differences, then estimates the download from each recent catalog in the history. It only reads
 * and prints, so it must be called while OUT and the history still hold the earlier state.
 */
#include "tools/ContentChangeReport.h"

#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/assets/CatalogError.h"
#include "platform/assets/ContentFiles.h"
#include "platform/assets/ResourceLocation.h"

namespace fs = std::filesystem;

namespace {

// Build passes at least this number to history.Push; raising it here calls for raising it there.
constexpr std::size_t kVersionsReported = 3;

std::string Names(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Bundle folder name -> SHA-256 of its bundle.
ContentHistory::Bundles BundlesOf(const ContentCatalog& catalog) {
  ContentHistory::Bundles bundles;
  for (const CatalogEntry& entry : catalog.locations) {
    // Asset entries are skipped, so a changed asset shows up only through the new hash of its
    // bundle.
    if (entry.provider == ResourceLocation::BUNDLE) bundles[entry.bundleName] = entry.sha256;
  }
  return bundles;
}

// Both maps are keyed by folder name, so a renamed folder appears as one removed and one added,
// even if its files are the same.
void PrintChanges(const ContentHistory::Bundles& before, const ContentHistory::Bundles& after) {
  std::vector<std::string> added;
  std::vector<std::string> changed;
  std::vector<std::string> removed;
  for (const auto& [name, sha] : after) {
    const auto old = before.find(name);
    if (old == before.end()) {
      added.push_back(name);
    } else if (old->second != sha) {
      changed.push_back(name);
    }
  }
  for (const auto& [name, sha] : before) {
    if (after.count(name) == 0) removed.push_back(name);
  }
  std::printf("build-content: against the catalog before: added %s; changed %s; removed %s\n", Names(added).c_str(),
              Names(changed).c_str(), Names(removed).c_str());
}

// What a player whose cache holds `had` fetches for `next`: nothing for a bundle they have, the
// patch from theirs when the catalog lists one, else the whole bundle.
void PrintDownload(std::size_t back, const ContentHistory::Bundles& had, const ContentCatalog& next) {
  std::int64_t bytes = 0;
  std::size_t bundles = 0;
  std::size_t patches = 0;
  // Only the new catalog is walked, so bundles that were dropped cost nothing. If a player has
  // "ui" at an old hash with a 200-byte patch listed, and lacks "fx" of 500 bytes, the result is
  // 700 bytes, 1 bundle and 1 patch.
  for (const CatalogEntry& entry : next.locations) {
    if (entry.provider != ResourceLocation::BUNDLE) continue;
    const auto have = had.find(entry.bundleName);
    if (have != had.end() && have->second == entry.sha256) continue;
    const CatalogPatch* patch = nullptr;
    if (have != had.end()) {
      for (const CatalogPatch& candidate : entry.patches) {
        // Patches are not chained: one counts only if it starts from exactly the hash this player
        // has.
        if (candidate.fromSha256 == have->second) patch = &candidate;
      }
    }
    if (patch != nullptr) {
      bytes += patch->size;
      ++patches;
    } else {
      bytes += entry.size;
      ++bundles;
    }
  }
  std::printf("build-content: a player on the catalog %s downloads %lld bytes (%s, %s)\n",
              back == 1 ? "before" : (std::to_string(back) + " catalogs back").c_str(), static_cast<long long>(bytes),
              ContentChangeReport::Counted(bundles, "bundle").c_str(), ContentChangeReport::Counted(patches, "patch").c_str());
}

}  // namespace

std::string ContentChangeReport::Counted(std::size_t count, const std::string& noun) {
  if (count == 1) return "1 " + noun;
  // Nouns ending in "ch" or "s" take "es", so 2 gives "2 patches" but "2 bundles"; 0 takes the
  // plural too.
  const bool sibilant = noun.size() >= 2 && (noun.compare(noun.size() - 2, 2, "ch") == 0 || noun.back() == 's');
  return std::to_string(count) + " " + noun + (sibilant ? "es" : "s");
}

void ContentChangeReport::Print(const fs::path& out, const ContentCatalog& next, const ContentHistory& history,
                                bool signedBuild) {
  std::error_code ec;
  if (!signedBuild && fs::exists(out / "catalog.sig", ec)) {
    std::fprintf(stderr,
                 "shell-tool build-content: warning: '%s' held a signed catalog and this build is not signed: shells "
                 "given --content-key refuse the new catalog (sign it with --sign KEY)\n",
                 out.string().c_str());
  }
  // Stays empty both when there is no catalog and when it cannot be parsed; an unreadable one does
  // not stop the build.
  std::optional<ContentHistory::Bundles> before;
  if (const std::optional<std::string> text = ContentFiles::ReadIfExists((out / "catalog.json").string())) {
    try {
      before = BundlesOf(ContentCatalog::Parse(*text));
    } catch (const CatalogError& e) {
      std::fprintf(stderr, "shell-tool build-content: the catalog before cannot be read, so no changes are listed: %s\n",
                   e.what());
    }
  }
  if (!before) {
    // The file is looked for again to tell the two cases apart: an unreadable catalog has already
    // been reported above and must not be called the first.
    if (!fs::exists(out / "catalog.json", ec)) std::printf("build-content: the first catalog in this folder\n");
    return;
  }
  const ContentHistory::Bundles after = BundlesOf(next);
  PrintChanges(*before, after);
  std::size_t back = 0;
  // The history keeps a rebuild once, so the catalog before is its newest entry.
  for (const ContentHistory::Bundles& had : history.Catalogs()) {
    // Counting before the test makes the newest catalog number 1, which PrintDownload words as
    // "before"; the loop ends at the fourth.
    if (++back > kVersionsReported) break;
    PrintDownload(back, had, next);
  }
}
