/*
 * Loads, queries, extends and stores the newest-first list of earlier catalogs. Read takes it from
 * the history file, or from catalog.json when there is none; BasesOf picks patch bases from it,
 * Push puts a new catalog in front and Write saves the result. BasesOf and Push both compare the
 * front entry with the new bundles, so a rebuild without changes is not taken for its own
 * predecessor.
 */
#include "tools/ContentHistory.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

#include "platform/assets/CatalogError.h"
#include "platform/assets/ContentCatalog.h"
#include "platform/assets/ContentFiles.h"
#include "platform/assets/PathRules.h"
#include "platform/assets/ResourceLocation.h"

ContentHistory ContentHistory::Read(const std::filesystem::path& out) {
  ContentHistory history;
  // The published catalog's own sequence counts too: a history lost or older than sequences must
  // not make the next build reuse a number clients have already accepted.
  try {
    if (const auto text = ContentFiles::ReadIfExists((out / "catalog.json").string())) {
      history.lastSequence_ = ContentCatalog::Parse(*text).sequence;
    }
  } catch (const std::exception&) {
    // Read again below, where a catalog that cannot be read is reported.
  }
  try {
    if (const auto text = ContentFiles::ReadIfExists(PathIn(out).string())) {
      const nlohmann::json root = nlohmann::json::parse(*text);
      if (const auto sequence = root.find("sequence"); sequence != root.end() && sequence->is_number_integer()) {
        // Clamping makes a negative number 0, and SetLastSequence keeps the larger value: a
        // history at 7 beside a catalog at 9 leaves 9.
        history.SetLastSequence(std::clamp<std::int64_t>(sequence->get<std::int64_t>(), 0, ContentCatalog::MAX_SEQUENCE));
      }
      for (const auto& catalog : root.at("catalogs")) {
        Bundles bundles;
        for (const auto& [folder, sha] : catalog.items()) {
          const std::string digest = sha.get<std::string>();
          // An entry failing either check is left out alone, while a digest that is not a string
          // throws above and discards the whole list.
          if (PathRules::IsSafeName(folder) && PathRules::IsSha256Hex(digest)) bundles[folder] = digest;
        }
        history.catalogs_.push_back(std::move(bundles));
      }
      return history;
    }
    if (const auto text = ContentFiles::ReadIfExists((out / "catalog.json").string())) {
      Bundles bundles;
      for (const CatalogEntry& entry : ContentCatalog::Parse(*text).locations) {
        if (entry.provider == ResourceLocation::BUNDLE) bundles[entry.bundleName] = entry.sha256;
      }
      history.catalogs_.push_back(std::move(bundles));
    }
  } catch (const std::exception& e) {
    // Only patches are lost: every client can still fetch the whole bundles.
    std::fprintf(stderr, "shell-tool build-content: no patches from earlier catalogs: cannot read what was published before: %s\n",
                 e.what());
    // Catalogs added before the error go too; lastSequence_ keeps what was read.
    history.catalogs_.clear();
  }
  return history;
}

std::vector<std::string> ContentHistory::BasesOf(const std::string& folder, std::size_t depth, const std::string& except,
                                                 const Bundles& current) const {
  std::vector<std::string> bases;
  // With depth 2 and catalogs A, B, C, a current equal to A looks at B and C, any other at A and
  // B.
  const std::size_t start = !catalogs_.empty() && catalogs_.front() == current ? 1 : 0;
  for (std::size_t i = start; i < catalogs_.size() && i < start + depth; ++i) {
    const auto it = catalogs_[i].find(folder);
    // A catalog skipped here still uses up one of the depth places.
    if (it == catalogs_[i].end() || it->second == except) continue;
    if (std::find(bases.begin(), bases.end(), it->second) == bases.end()) bases.push_back(it->second);
  }
  return bases;
}

void ContentHistory::Push(Bundles bundles, std::size_t depth) {
  if (catalogs_.empty() || catalogs_.front() != bundles) catalogs_.insert(catalogs_.begin(), std::move(bundles));
  // The extra place is for the catalog just pushed, which BasesOf steps over on a rebuild.
  if (catalogs_.size() > depth + 1) catalogs_.resize(depth + 1);
}

void ContentHistory::Write(const std::filesystem::path& out) const {
  nlohmann::ordered_json root;
  root["format"] = 1;
  if (lastSequence_ > 0) root["sequence"] = lastSequence_;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Bundles& bundles : catalogs_) list.push_back(bundles);
  root["catalogs"] = std::move(list);
  ContentFiles::WriteAtomically(PathIn(out).string(), root.dump(2) + "\n");
}
