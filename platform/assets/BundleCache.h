#pragma once
// The content cache under the data folder:
//   <data>/content-cache/catalogs/<catalog id>.json   catalogs fetched by updates
//   <data>/content-cache/bundles/<sha256>             verified bundles
//   <data>/content-cache/partial/<sha256>.part        bundles being downloaded
// Bundles and partial files are named by their SHA-256, so two versions of one bundle never mix.
// Every name used here has been checked by the catalog reader.
#include <cstdint>
#include <string>

#include "platform/assets/ResourceLocation.h"

class BundleCache {
 public:
  explicit BundleCache(std::string root);

  const std::string& Root() const { return root_; }
  std::string CatalogFolder() const { return root_ + "/catalogs"; }
  std::string CatalogPath(const std::string& catalogId) const;
  std::string BundlePath(const BundleRequestOptions& bundle) const;
  std::string PartialPath(const BundleRequestOptions& bundle) const;

  // A verified copy is in the cache (checked by size; its hash was checked when it came in).
  bool IsCached(const BundleRequestOptions& bundle) const;
  // Bytes of a partial download that a resume can keep; 0 when there is none or it is longer than
  // the bundle.
  std::int64_t PartialBytes(const BundleRequestOptions& bundle) const;

  // std::runtime_error when a folder cannot be made.
  void EnsureFolders() const;

  // Bytes free for this user on the cache's disk. The "content-free-space" setting, when set,
  // stands in for the measured figure. std::runtime_error (or SettingsError) when neither works.
  std::int64_t FreeBytes() const;

 private:
  std::string root_;
};
