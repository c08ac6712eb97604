#pragma once
// Where one resource is and how to get it: a bundle file (local or remote), an asset inside a
// bundle, a catalog or a catalog's hash file. Immutable once made; shared by the catalog that
// holds it and by whoever resolved it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A binary patch that turns an older version of a bundle (its base) into this one.
struct BundlePatch {
  std::string FromHash;        // SHA-256 of the base bundle, lower-case hex
  std::int64_t FromSize = 0;   // bytes of the base bundle
  std::string Hash;            // SHA-256 of the patch file
  std::int64_t Size = 0;       // bytes of the patch file
  std::string InternalId;      // its address; the location rewrite hook may replace it
};

// What a bundle location carries for its download.
struct BundleRequestOptions {
  std::string BundleName;
  std::string Hash;  // SHA-256 of the bundle file, lower-case hex
  std::int64_t BundleSize = 0;
  // Patches from older versions, as the catalog lists them; any may be used instead of the whole file.
  std::vector<BundlePatch> Patches{};
};

class ResourceLocation {
 public:
  static constexpr const char* BUNDLE = "bundle";
  static constexpr const char* ASSET_IN_BUNDLE = "asset in bundle";
  static constexpr const char* CATALOG = "catalog";
  static constexpr const char* CATALOG_HASH = "catalog hash";
  static constexpr const char* CATALOG_SIGNATURE = "catalog signature";
  // Only ever handed to the location rewrite hook: a patch's address.
  static constexpr const char* BUNDLE_PATCH = "bundle patch";

  ResourceLocation(std::string primaryKey, std::string internalId, std::string providerId,
                   std::optional<BundleRequestOptions> data = std::nullopt,
                   std::vector<std::shared_ptr<const ResourceLocation>> dependencies = {})
      : primaryKey_(std::move(primaryKey)),
        internalId_(std::move(internalId)),
        providerId_(std::move(providerId)),
        data_(std::move(data)),
        dependencies_(std::move(dependencies)) {}

  const std::string& PrimaryKey() const { return primaryKey_; }
  // An address or local path for bundles, catalogs and hash files; the entry name inside the
  // bundle for assets. The location rewrite hook may replace it at the moment it is used.
  const std::string& InternalId() const { return internalId_; }
  const std::string& ProviderId() const { return providerId_; }
  // nullptr unless a bundle location.
  const BundleRequestOptions* Data() const { return data_ ? &*data_ : nullptr; }
  // For an asset: the bundles it needs, the one that holds it first.
  const std::vector<std::shared_ptr<const ResourceLocation>>& Dependencies() const { return dependencies_; }

  bool IsBundle() const { return data_.has_value(); }

 private:
  std::string primaryKey_;
  std::string internalId_;
  std::string providerId_;
  std::optional<BundleRequestOptions> data_;
  std::vector<std::shared_ptr<const ResourceLocation>> dependencies_;
};
