// Feeds arbitrary bytes to the content catalog reader. It may refuse them with CatalogError, the
// one error it documents; any other exception, a crash, or an accepted catalog that breaks the
// reader's promises is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "platform/assets/CatalogError.h"
#include "platform/assets/ContentCatalog.h"
#include "platform/assets/PathRules.h"
#include "platform/assets/ResourceLocator.h"

namespace {

void CheckAccepted(const ContentCatalog& catalog) {
  if (!PathRules::IsSafeName(catalog.id)) std::abort();
  for (const CatalogEntry& entry : catalog.locations) {
    if (entry.provider == "bundle" &&
        (!PathRules::IsSafeName(entry.primaryKey) || !PathRules::IsSafeName(entry.bundleName) ||
         !PathRules::IsSha256Hex(entry.sha256) || entry.size < 0)) {
      std::abort();
    }
  }
  // What was read writes back to a document that reads as the same catalog.
  const std::string written = catalog.ToJson();
  if (ContentCatalog::Parse(written).ToJson() != written) std::abort();

  const ResourceLocator locator(catalog, "/package/content");
  std::set<std::string> keys(locator.Keys().begin(), locator.Keys().end());
  if (keys.size() != locator.Keys().size()) std::abort();
  for (const std::string& key : locator.Keys()) {
    const auto* found = locator.Locate(key);
    if (found == nullptr || found->empty()) std::abort();
    for (const auto& location : *found) {
      for (const auto& dependency : location->Dependencies()) {
        if (dependency->Data() == nullptr) std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    CheckAccepted(ContentCatalog::Parse(text));
  } catch (const CatalogError&) {
    // Refused: the documented outcome for input that is not a usable catalog.
  }
  return 0;
}
