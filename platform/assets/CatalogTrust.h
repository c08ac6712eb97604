#pragma once
// What a shell with a content key (--content-key, a key list) checks before it uses anything an
// update fetched: the catalog's signature, the hash file's signature, and that the catalog is
// bound to this client: its channel, a sequence above every one accepted before, not expired.
// Without a key none of this exists and catalogs are trusted as far as their transport.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/assets/AcceptedSequences.h"
#include "platform/assets/CatalogStore.h"
#include "platform/assets/ContentCatalog.h"
#include "platform/assets/SigningKeys.h"
#include "platform/core/Result.h"

class CatalogTrust {
 public:
  // The key list the settings name; none when no content key is set. A key that is set but cannot
  // be used fails: the update is then refused rather than trusted.
  static Result<std::optional<CatalogTrust>> FromSettings();
  explicit CatalogTrust(SigningKeys keys) : keys_(std::move(keys)) {}

  // The address of the signature file beside a catalog: its name with ".json" replaced by ".sig"
  // (or ".sig" added); a query stays at the end.
  static std::string SignatureAddressOf(const std::string& catalogAddress);
  // The address of the signed hash file beside a hash file: ".signed" added to its name
  // (catalog.hash.signed); a query stays at the end. Shells with a key read it instead of the hash
  // file: one file, so a client never sees a new hash with an old signature.
  static std::string SignedHashAddressOf(const std::string& hashAddress);
  // The signed hash file's text: the hash file's exact bytes (the digest and a line break), then
  // its signature text.
  static std::string SignedHashText(const std::string& hashFile, const std::string& signatureText);

  // Where the updates of a catalog in use are looked for: with a key, the package catalog's own
  // addresses, so that no fetched catalog can steer later checks to another server or channel.
  static const ContentCatalog& Steering(const CatalogInUse& inUse, bool signedCatalogs);

  Result<void> CheckCatalogSignature(std::string_view bytes, std::string_view signatureText) const;
  // The digest a signed hash file states, once its signature verifies over its first line.
  Result<std::string> ReadSignedHash(std::string_view signedHashText) const;

  // Binds a fetched, signature-checked catalog to this client: the package's channel, not expired
  // at `now`, and a sequence above that of the package's catalog, of the catalog in use and of the
  // highest one accepted before (equal only with the same bytes). The failure names the check.
  static Result<void> CheckFetched(const ContentCatalog& fetched, const std::string& sha256, const CatalogInUse& inUse,
                                   const AcceptedSequences& accepted, std::int64_t now);

  // A catalog whose expiry has passed at `now`; the failure says when it expired.
  static Result<void> CheckNotExpired(const ContentCatalog& catalog, std::int64_t now);

 private:
  SigningKeys keys_;
};
