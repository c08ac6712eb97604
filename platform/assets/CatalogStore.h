#pragma once
// The content catalogs in use: those shipped in the package, each replaced by its cached update
// when there is a valid one. Frame thread only.
//
// Package catalogs: <package>/content/catalog.json, then every <package>/content/catalogs/*.json
// by name. Cached updates: <data>/content-cache/catalogs/<catalog id>.json.
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/ContentCatalog.h"
#include "platform/assets/ResourceLocator.h"

struct CatalogInUse {
  ContentCatalog catalog;
  std::shared_ptr<ResourceLocator> locator;
  std::string sha256;  // of the document's bytes, as its hash file states it
  std::string source;  // the file it was read from, for messages
  bool fromCache = false;      // an update fetched earlier, not the package's own catalog
  std::string packageSha256;   // of the package's catalog with this id
  // The package's catalog with this id: with signed catalogs its channel binds every update, its
  // sequence is the floor, and its remote addresses are where updates are looked for.
  std::shared_ptr<const ContentCatalog> package;
};

class CatalogStore {
 public:
  CatalogStore(std::string localContentFolder, std::string cacheFolder);

  // Reads everything anew. CatalogError for a package catalog that cannot be used or two package
  // catalogs with one id; std::runtime_error for a file that cannot be read. A cached update that
  // cannot be used is skipped with a warning, and the package's catalog stays in use. So is one
  // made on top of another package catalog than the one installed now (an older install's update
  // does not replace a newer package's catalog; a later check fetches what the server has).
  void Load();
  bool IsLoaded() const { return loaded_; }

  const std::vector<CatalogInUse>& Catalogs() const { return catalogs_; }
  const CatalogInUse* Find(const std::string& id) const;

  // Writes an update's bytes into the cache (atomically) and puts it in use in place of the
  // catalog with its id; bytes that are already the cached update in use are not written again.
  // std::runtime_error when the write fails; nothing changes then.
  const CatalogInUse& Install(ContentCatalog catalog, const std::string& bytes);

  // Where the cached update of a catalog is kept, and the copy of its hash file beside it.
  std::string CachedPath(const std::string& id) const { return cacheFolder_ + "/" + id + ".json"; }
  // The signed hash file is kept apart from the plain one: adding or dropping a content key never
  // makes a kept copy of the other kind stand for the file asked for.
  std::string HashCopyPath(const std::string& id, bool signedFile) const {
    return cacheFolder_ + "/" + id + (signedFile ? ".hash.signed" : ".hash");
  }
  const std::string& CacheFolder() const { return cacheFolder_; }

  // The locations a key names across every catalog in use, in catalog order.
  ResourceLocator::Locations Locate(const std::string& key) const;

 private:
  CatalogInUse Make(ContentCatalog catalog, const std::string& bytes, std::string source) const;
  std::string BasePath(const std::string& id) const;

  std::string localContentFolder_;
  std::string cacheFolder_;
  bool loaded_ = false;
  std::vector<CatalogInUse> catalogs_;
};
