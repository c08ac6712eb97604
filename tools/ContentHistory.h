#pragma once
// What `build-content` remembers of the catalogs it published to an output folder: for each of
// the last few, the SHA-256 of every bundle folder's bundle. Kept in OUT/catalog-history.json,
// newest first, so that the next build can write patches from those bundles to its own.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

class ContentHistory {
 public:
  using Bundles = std::map<std::string, std::string>;  // folder name -> bundle SHA-256

  static std::filesystem::path PathIn(const std::filesystem::path& out) { return out / "catalog-history.json"; }

  // The history in `out`. A folder published before the history was kept starts it from its
  // catalog.json; a history or catalog that cannot be read starts it empty (with a message).
  static ContentHistory Read(const std::filesystem::path& out);

  // The bundles of the folder in the last `depth` catalogs before `current`, newest first, each
  // once, other than `except`. A rebuild of the newest catalog (the same bundles) looks behind it.
  std::vector<std::string> BasesOf(const std::string& folder, std::size_t depth, const std::string& except,
                                   const Bundles& current) const;

  // Puts a newly published catalog first (unless it is the newest already) and keeps the `depth`
  // before it as well.
  void Push(Bundles bundles, std::size_t depth);

  // The catalogs remembered, newest first.
  const std::vector<Bundles>& Catalogs() const { return catalogs_; }

  // Writes it atomically; std::runtime_error when that fails.
  void Write(const std::filesystem::path& out) const;

  // The sequence number of the last signed catalog published to the folder (0: none yet), and
  // the one just published. The history keeps it even when OUT/catalog.json is replaced by an
  // unsigned build, so sequences never go back.
  std::int64_t LastSequence() const { return lastSequence_; }
  void SetLastSequence(std::int64_t sequence) { lastSequence_ = std::max(lastSequence_, sequence); }

 private:
  std::vector<Bundles> catalogs_;  // newest first
  std::int64_t lastSequence_ = 0;
};
