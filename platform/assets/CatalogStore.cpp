/*
 * Keeps the list of catalogs in use, each with its locator, digest and source file. Load builds it
 * from the package's catalogs, then replaces an entry with its cached update where that is usable.
 * Install writes a new update to the cache and puts it in the list. A base file beside the cached
 * catalog records the digest of the package catalog the update belongs to, which lets Load notice
 * that another package was installed since.
 */
#include "platform/assets/CatalogStore.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/assets/CatalogError.h"
#include "platform/assets/ContentFiles.h"
#include "platform/assets/Sha256.h"
#include "platform/core/Log.h"

namespace fs = std::filesystem;

CatalogStore::CatalogStore(std::string localContentFolder, std::string cacheFolder)
    : localContentFolder_(std::move(localContentFolder)), cacheFolder_(std::move(cacheFolder)) {}

CatalogInUse CatalogStore::Make(ContentCatalog catalog, const std::string& bytes, std::string source) const {
  CatalogInUse entry;
  // The locator is built first, because the next line moves the catalog away. The package fields
  // and fromCache are left to the callers.
  entry.locator = std::make_shared<ResourceLocator>(catalog, localContentFolder_);
  entry.catalog = std::move(catalog);
  entry.sha256 = Sha256::Hex(bytes);
  entry.source = std::move(source);
  return entry;
}

void CatalogStore::Load() {
  std::vector<std::string> files;
  const std::string main = localContentFolder_ + "/catalog.json";
  std::error_code error;
  if (fs::is_regular_file(main, error)) files.push_back(main);
  const fs::path listed = fs::path(localContentFolder_) / "catalogs";
  if (fs::is_directory(listed, error)) {
    std::vector<std::string> more;
    for (const auto& item : fs::directory_iterator(listed, error)) {
      if (item.path().extension() == ".json" && item.is_regular_file(error)) more.push_back(item.path().string());
    }
    if (error) throw std::runtime_error("cannot list '" + listed.string() + "': " + error.message());
    // Directory order is unspecified. Sorting gives the same catalog order on each run, with
    // catalog.json ahead of the rest, and Locate returns its matches in that order.
    std::sort(more.begin(), more.end());
    files.insert(files.end(), more.begin(), more.end());
  }

  std::vector<CatalogInUse> loaded;
  for (const std::string& file : files) {
    const std::optional<std::string> bytes = ContentFiles::ReadIfExists(file);
    if (!bytes) throw std::runtime_error("the package catalog '" + file + "' went away while it was read");
    ContentCatalog catalog;
    try {
      catalog = ContentCatalog::Parse(*bytes);
    } catch (const CatalogError& e) {
      throw CatalogError(file + ": " + e.what());
    }
    // The id names the cache files, so two catalogs with one id would share a cached update.
    for (const CatalogInUse& other : loaded) {
      if (other.catalog.id == catalog.id) {
        throw CatalogError(file + ": catalog id '" + catalog.id + "' is also the id of " + other.source);
      }
    }
    // Copied before the move below, so the package's own catalog stays available after a cached
    // update takes over the entry.
    auto package = std::make_shared<const ContentCatalog>(catalog);
    loaded.push_back(Make(std::move(catalog), *bytes, file));
    loaded.back().packageSha256 = loaded.back().sha256;
    loaded.back().package = std::move(package);
  }

  for (CatalogInUse& entry : loaded) {
    const std::string cached = cacheFolder_ + "/" + entry.catalog.id + ".json";
    // A bad package catalog stops Load, but a bad cached one is only logged: the entry is
    // overwritten after parsing and the id check have succeeded, so until then the package's
    // version stays in use.
    try {
      const std::optional<std::string> bytes = ContentFiles::ReadIfExists(cached);
      if (!bytes) continue;
      // Files cached before the base was recorded have none; they are taken as they are.
      const std::optional<std::string> base = ContentFiles::ReadIfExists(BasePath(entry.catalog.id));
      // Say an update was cached over package digest A and the app now ships a catalog with digest
      // B: the base file still says A, so the cached file is deleted and the package's catalog
      // stays.
      if (base && *base != entry.packageSha256) {
        Log::Info("the package's catalog '" + entry.catalog.id + "' was installed after the cached update '" + cached +
                  "': the package's is used");
        ::unlink(cached.c_str());
        continue;
      }
      ContentCatalog catalog = ContentCatalog::Parse(*bytes);
      if (catalog.id != entry.catalog.id) throw CatalogError("it is the catalog '" + catalog.id + "'");
      // Saved before `entry` is overwritten: Make returns an entry without package fields, and the
      // next Install needs the digest for its base file.
      const std::string packageSha256 = entry.packageSha256;
      std::shared_ptr<const ContentCatalog> package = entry.package;
      entry = Make(std::move(catalog), *bytes, cached);
      entry.fromCache = true;
      entry.packageSha256 = packageSha256;
      entry.package = std::move(package);
    } catch (const std::runtime_error& e) {
      Log::Warning("ignoring the cached catalog '" + cached + "': " + e.what());
    }
  }
  // Replaced only at the end, so a Load that throws leaves the previous list untouched.
  catalogs_ = std::move(loaded);
  loaded_ = true;
}

std::string CatalogStore::BasePath(const std::string& id) const { return cacheFolder_ + "/" + id + ".base"; }

// The pointer leads into catalogs_, so it must not be kept across a Load or an Install that adds a
// catalog. Null when no catalog has the id.
const CatalogInUse* CatalogStore::Find(const std::string& id) const {
  for (const CatalogInUse& entry : catalogs_) {
    if (entry.catalog.id == id) return &entry;
  }
  return nullptr;
}

const CatalogInUse& CatalogStore::Install(ContentCatalog catalog, const std::string& bytes) {
  const std::string id = catalog.id;
  const std::string path = CachedPath(id);
  CatalogInUse entry = Make(std::move(catalog), bytes, path);
  entry.fromCache = true;
  CatalogInUse* inUse = nullptr;
  for (CatalogInUse& candidate : catalogs_) {
    if (candidate.catalog.id == id) inUse = &candidate;
  }
  // An update still belongs to the package catalog it replaces, so that link is carried over. For
  // an id not in the list it stays empty, and no base file is written.
  if (inUse != nullptr) {
    entry.packageSha256 = inUse->packageSha256;
    entry.package = inUse->package;
  }
  // The same update again (a conditional request answered 304): the files are what they must be.
  const bool unchanged = inUse != nullptr && inUse->fromCache && inUse->source == path && inUse->sha256 == entry.sha256;
  // The files are written before the list changes: if writing throws, the catalog in use stays as
  // it was.
  if (!unchanged) {
    ContentFiles::EnsureFolder(cacheFolder_);
    // The base first: a cached catalog is never on the disk with another install's base.
    if (!entry.packageSha256.empty()) ContentFiles::WriteAtomically(BasePath(id), entry.packageSha256);
    ContentFiles::WriteAtomically(path, bytes);
  }
  // Replaced in its old position, so the catalog order that Locate follows does not change with an
  // update.
  if (inUse != nullptr) {
    *inUse = std::move(entry);
    return *inUse;
  }
  catalogs_.push_back(std::move(entry));
  return catalogs_.back();
}

// A key found in several catalogs gives the locations of all of them, in catalog order; an unknown
// key gives an empty list.
ResourceLocator::Locations CatalogStore::Locate(const std::string& key) const {
  ResourceLocator::Locations out;
  for (const CatalogInUse& entry : catalogs_) {
    if (const auto* found = entry.locator->Locate(key)) out.insert(out.end(), found->begin(), found->end());
  }
  return out;
}
