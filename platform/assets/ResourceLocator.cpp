#include "platform/assets/ResourceLocator.h"

#include <unordered_set>

#include "platform/assets/ContentCatalog.h"
#include "platform/assets/PathRules.h"

ResourceLocator::ResourceLocator(const ContentCatalog& catalog, const std::string& localContentFolder)
    : id_(catalog.id) {
  catalog.Check();  // the dependency lookups below rely on it
  // Bundles first: assets hold their bundle locations as dependencies.
  std::unordered_map<std::string, std::shared_ptr<const ResourceLocation>> bundleByKey;
  std::vector<std::shared_ptr<const ResourceLocation>> made(catalog.locations.size());
  for (std::size_t i = 0; i < catalog.locations.size(); ++i) {
    const CatalogEntry& entry = catalog.locations[i];
    if (entry.provider != ResourceLocation::BUNDLE) continue;
    const std::string internalId = PathRules::IsRemoteAddress(entry.internalId)
                                       ? entry.internalId
                                       : localContentFolder + "/" + entry.internalId;
    BundleRequestOptions options{entry.bundleName, entry.sha256, entry.size};
    for (const CatalogPatch& patch : entry.patches) {
      options.Patches.push_back(BundlePatch{patch.fromSha256, patch.fromSize, patch.sha256, patch.size, patch.internalId});
    }
    auto location = std::make_shared<const ResourceLocation>(entry.primaryKey, internalId, ResourceLocation::BUNDLE,
                                                             std::move(options));
    bundleByKey[entry.primaryKey] = location;
    bundles_.push_back(location);
    made[i] = std::move(location);
  }
  for (std::size_t i = 0; i < catalog.locations.size(); ++i) {
    const CatalogEntry& entry = catalog.locations[i];
    if (entry.provider == ResourceLocation::BUNDLE) continue;
    Locations dependencies;
    for (const std::string& dependency : entry.dependencies) dependencies.push_back(bundleByKey.at(dependency));
    made[i] = std::make_shared<const ResourceLocation>(entry.primaryKey, entry.internalId, entry.provider,
                                                       std::nullopt, std::move(dependencies));
  }
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < catalog.locations.size(); ++i) {
    for (const std::string& key : catalog.locations[i].keys) {
      Locations& list = byKey_[key];
      // A key listed twice on one location still names it once.
      if (list.empty() || list.back() != made[i]) list.push_back(made[i]);
      if (seen.insert(key).second) keys_.push_back(key);
    }
  }
}

const ResourceLocator::Locations* ResourceLocator::Locate(const std::string& key) const {
  // The result points into byKey_, so it must not be used after the locator is gone.
  const auto it = byKey_.find(key);
  return it == byKey_.end() ? nullptr : &it->second;
}
