#pragma once
// The content catalog document (docs/content-catalog.md): what the shell can load, from which
// bundles, and where the catalog's own updates are published. Read by the asset service, written
// by `shell-tool build-content`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A patch a bundle lists: from the base bundle with `fromSha256` to the bundle.
struct CatalogPatch {
  std::string fromSha256;
  std::int64_t fromSize = 0;
  std::int64_t size = 0;
  std::string sha256;
  std::string internalId;  // an http(s) address
};

// One location as the document holds it.
struct CatalogEntry {
  std::string provider;  // ResourceLocation::BUNDLE or ResourceLocation::ASSET_IN_BUNDLE
  std::string primaryKey;
  std::vector<std::string> keys;
  std::string internalId;
  std::vector<std::string> dependencies;  // primary keys of bundles in the same catalog
  // Bundles only.
  std::string bundleName;
  std::int64_t size = 0;
  std::string sha256;
  std::vector<CatalogPatch> patches;  // optional; written only when there are some
};

class ContentCatalog {
 public:
  static constexpr std::int64_t FORMAT = 1;
  // The largest bundle size a catalog may state.
  static constexpr std::int64_t MAX_BUNDLE_SIZE = std::int64_t{1} << 53;

  // The largest sequence number a catalog may carry (exact as a JSON number everywhere).
  static constexpr std::int64_t MAX_SEQUENCE = std::int64_t{1} << 53;

  std::string id;
  std::string remoteCatalog;  // both empty, or both http(s) addresses
  std::string remoteHash;
  // Set by signed builds: the publication's number (each one more than the one before, 0 = none),
  // the channel it belongs to (empty = none) and when it stops being good (empty = never), as
  // "YYYY-MM-DDTHH:MM:SSZ" in UTC. Written only when set, so other catalogs keep their bytes.
  std::int64_t sequence = 0;
  std::string channel;
  std::string expires;
  std::vector<CatalogEntry> locations;

  // Reads and checks a document; CatalogError (and only that) for anything that is not a usable
  // catalog. Hex digests come back in lower case.
  static ContentCatalog Parse(std::string_view json);

  // The rules Parse applies; CatalogError naming the first location that breaks one.
  void Check() const;

  // The document: two-space indented JSON, fields in a fixed order, ending in a newline. The same
  // catalog always gives the same bytes. Checks first (CatalogError).
  std::string ToJson() const;

  // `expires` as seconds since 1970 (UTC); none when the catalog does not expire.
  std::optional<std::int64_t> ExpiresAt() const;

  // "YYYY-MM-DDTHH:MM:SSZ" (UTC, years 1970 to 9999) as seconds since 1970; none for any other text.
  static std::optional<std::int64_t> ParseTime(std::string_view text);
  static std::string FormatTime(std::int64_t unixSeconds);
  // Channel names: 1 to 64 letters, digits, '-', '_', '.' or '~'.
  static bool IsChannelName(std::string_view name);
};
