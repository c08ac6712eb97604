#pragma once
// Downloads updated catalogs, checks each against its hash file (and, when a content key is set,
// against its signature file beside it and against what this client accepted before: channel,
// sequence, expiry), and only when every one of them is good writes them into the cache and puts
// them in use.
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

class CatalogUpdateJob : public AssetJob {
 public:
  using State = TypedOperationState<std::vector<std::shared_ptr<ResourceLocator>>>;

  // std::runtime_error for an id no catalog in use has, a catalog without remote addresses, a
  // content key that cannot be read, or a hook that throws.
  CatalogUpdateJob(AssetService& service, std::shared_ptr<State> state, const std::vector<std::string>& ids);

  bool Advance() override;
  void Cancel() override;
  void Abort() override;

 private:
  struct Update {
    std::string catalogId;
    std::string catalogAddress;
    std::string hashAddress;
    std::string expected;  // the published SHA-256, once known
    std::string signatureAddress;  // set when a content key is
    WebRequest hashRequest;
    WebRequest catalogRequest;
    WebRequest signatureRequest;
    std::optional<ConditionalCopy> hashCopy;
    std::optional<ConditionalCopy> catalogCopy;  // the cached update in use, when there is one
    bool started = false;  // the catalog request
    std::optional<ContentCatalog> fetched;
    std::string bytes;
  };

  // Moves one update on (it may still be waiting: that is no failure).
  Result<void> Step(Update& update);
  // Whether the signature file vouches for the catalog's bytes; the failure says why not.
  Result<void> CheckSignature(const Update& update) const;
  void StartCatalog(Update& update);

  AssetService& service_;
  std::shared_ptr<State> state_;
  std::vector<Update> updates_;
  std::optional<CatalogTrust> trust_;  // none: catalogs are not signed
  AcceptedSequences accepted_;
};
