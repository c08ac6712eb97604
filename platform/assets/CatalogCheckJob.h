#pragma once
// Fetches the hash file of every catalog in use that names one, and lists the catalogs whose
// published hash differs from the one in use. Any fetch that fails fails the check. With a content
// key the signed hash file is read instead and its signature must verify, and a catalog in use whose
// expiry has passed while the server still publishes it fails the check: a server that keeps
// answering with what the client has (frozen, or a stale cache) is noticed at the expiry.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/AssetJob.h"
#include "platform/assets/AssetService.h"
#include "platform/assets/CatalogTrust.h"
#include "platform/assets/ConditionalCopy.h"
#include "platform/core/Result.h"
#include "platform/web/WebRequest.h"

class CatalogCheckJob : public AssetJob {
 public:
  using State = TypedOperationState<std::vector<std::string>>;

  // std::runtime_error when the catalogs cannot be read or the hook throws.
  CatalogCheckJob(AssetService& service, std::shared_ptr<State> state);

  bool Advance() override;
  void Cancel() override;
  void Abort() override;

  // The digest a hash file states: 64 hex digits, surrounding white space ignored; lower case.
  // std::runtime_error otherwise.
  static std::string ReadHashFile(const std::string& text);

  // The request for a catalog's hash file: small, revalidated by caches on the way, and
  // conditional on the copy kept of it (`copy`, at CatalogStore::HashCopyPath).
  static WebRequest RequestHashFile(const std::string& address, const ConditionalCopy& copy);
  // The digest a finished hash file request states, the copy standing in on a 304; with `trust` the
  // file is the signed hash file and its signature must verify. A good answer is kept as the new
  // copy (a failure to keep it is only logged: the check itself succeeded).
  static Result<std::string> TakeHashFile(const WebRequest& request, ConditionalCopy& copy, const std::string& catalogId,
                                          const std::optional<CatalogTrust>& trust);

 private:
  struct Check {
    std::string catalogId;
    std::string inUse;  // SHA-256 of the catalog in use
    std::string address;
    WebRequest request;
    std::optional<ConditionalCopy> copy;
    bool unfinished = false;  // in use, but bundles it needs are missing from the cache
    std::optional<std::int64_t> expires;  // of the catalog in use
    std::string expiresText;
  };

  AssetService& service_;
  std::shared_ptr<State> state_;
  std::vector<Check> checks_;
  std::optional<CatalogTrust> trust_;  // none: catalogs are not signed
};
