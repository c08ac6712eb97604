#pragma once
// The locations of one content catalog, by key. Immutable; an updated catalog gets a new locator,
// and handles on the old one keep it alive.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/assets/ResourceLocation.h"

class ContentCatalog;

class ResourceLocator {
 public:
  using Locations = std::vector<std::shared_ptr<const ResourceLocation>>;

  // Builds the locations of a checked catalog. A bundle's relative internal id is a file under
  // `localContentFolder`; it is made into that full path here.
  ResourceLocator(const ContentCatalog& catalog, const std::string& localContentFolder);

  const std::string& LocatorId() const { return id_; }
  // Every key of the catalog once, in catalog order.
  const std::vector<std::string>& Keys() const { return keys_; }
  // The locations a key names, in catalog order; nullptr for an unknown key.
  const Locations* Locate(const std::string& key) const;
  // Every bundle location, in catalog order.
  const Locations& Bundles() const { return bundles_; }

 private:
  std::string id_;
  std::vector<std::string> keys_;
  std::unordered_map<std::string, Locations> byKey_;
  Locations bundles_;
};
