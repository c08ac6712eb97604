/*
 * Runs a batch of catalog updates as a polled state machine. The constructor resolves addresses
 * and starts the first requests; each Advance then moves the updates on through hash file, catalog
 * and, with a key, signature, without waiting inside a call. Nothing is installed until all
 * updates hold a checked catalog, and one failure releases the requests of the whole batch and
 * fails the shared state. Installation goes in a fixed order: accepted sequences, catalogs, then
 * validators for later requests.
 */
#include "platform/assets/CatalogUpdateJob.h"

#include <algorithm>
#include <stdexcept>

#include "platform/assets/CatalogCheckJob.h"
#include "platform/assets/CatalogError.h"
#include "platform/assets/Sha256.h"
#include "platform/assets/AssetSettings.h"
#include "platform/core/Log.h"

CatalogUpdateJob::CatalogUpdateJob(AssetService& service, std::shared_ptr<State> state, const std::vector<std::string>& ids)
    : service_(service), state_(std::move(state)), accepted_(service.Cache().CatalogFolder()) {
  // Read once per update: a key that cannot be read refuses the update instead of trusting it.
  Result<std::optional<CatalogTrust>> trust = CatalogTrust::FromSettings();
  if (!trust) throw std::runtime_error(trust.error());
  trust_ = std::move(trust).value();
  CatalogStore& store = service.Catalogs();
  for (const std::string& id : ids) {
    // A repeated id is dropped, so {"a", "b", "a"} makes two updates and no catalog is fetched or
    // installed twice.
    if (std::any_of(updates_.begin(), updates_.end(), [&id](const Update& u) { return u.catalogId == id; })) continue;
    const CatalogInUse* inUse = store.Find(id);
    if (inUse == nullptr) throw std::runtime_error("cannot update catalog '" + id + "': no catalog in use has that id");
    const ContentCatalog& steering = CatalogTrust::Steering(*inUse, trust_.has_value());
    if (steering.remoteCatalog.empty()) {
      throw std::runtime_error("cannot update catalog '" + id + "': it names no remote catalog");
    }
    Update update;
    update.catalogId = id;
    update.catalogAddress = service.AddressOf(ResourceLocation(id, steering.remoteCatalog, ResourceLocation::CATALOG));
    const std::string hash = trust_ ? CatalogTrust::SignedHashAddressOf(steering.remoteHash) : steering.remoteHash;
    update.hashAddress = service.AddressOf(ResourceLocation(id, hash, ResourceLocation::CATALOG_HASH));
    if (trust_) {
      update.signatureAddress = service.AddressOf(
          ResourceLocation(id, CatalogTrust::SignatureAddressOf(steering.remoteCatalog), ResourceLocation::CATALOG_SIGNATURE));
    }
    // Empty stands for "digest not known yet" and makes the job fetch the hash file first; a
    // digest the service already has skips that request.
    update.expected = service.RemoteHash(id).value_or("");
    update.hashCopy.emplace(store.HashCopyPath(id, trust_.has_value()));
    // Only the update in use is asked for conditionally: a 304 then stands for the bytes in use.
    if (inUse->fromCache) update.catalogCopy.emplace(store.CachedPath(id));
    updates_.push_back(std::move(update));
  }
  // Requests start only after the loop above has accepted all ids, so a bad id throws before this
  // job has any download running.
  for (Update& update : updates_) {
    if (update.expected.empty()) {
      update.hashRequest = CatalogCheckJob::RequestHashFile(update.hashAddress, *update.hashCopy);
    } else {
      StartCatalog(update);
    }
  }
}

// Needs update.expected to be set, because Step compares the body with it. The catalog and its
// signature are requested side by side, so Step has to wait for both.
void CatalogUpdateJob::StartCatalog(Update& update) {
  WebRequest::Options catalog;
  catalog.noCache = true;
  if (update.catalogCopy) catalog = update.catalogCopy->Conditional(catalog);
  update.catalogRequest = WebRequest::Get(update.catalogAddress, catalog);
  if (!update.signatureAddress.empty()) {
    WebRequest::Options signature;
    signature.maxBytes = WebRequest::SMALL_RESPONSE_BYTES;
    signature.noCache = true;
    update.signatureRequest = WebRequest::Get(update.signatureAddress, signature);
  }
  update.started = true;
}

// Call it only with a key set, as trust_ is dereferenced, and after update.bytes holds the
// downloaded body, which is what the signature is verified over.
Result<void> CatalogUpdateJob::CheckSignature(const Update& update) const {
  const std::string where = "signature file '" + update.signatureAddress + "': ";
  if (!update.signatureRequest.Error().empty()) return Failure{where + update.signatureRequest.Error()};
  const Result<void> signature = trust_->CheckCatalogSignature(update.bytes, update.signatureRequest.Text());
  if (!signature) return Failure{where + signature.error()};
  return {};
}

// Success means either "still waiting" or "done"; only update.fetched tells them apart, and
// Advance reads it for that. A finished update returns at once, so calling this again is harmless.
Result<void> CatalogUpdateJob::Step(Update& update) {
  const std::string where = "cannot update catalog '" + update.catalogId + "': ";
  if (!update.started) {
    if (!update.hashRequest.IsDone()) return {};
    Result<std::string> published = CatalogCheckJob::TakeHashFile(update.hashRequest, *update.hashCopy, update.catalogId, trust_);
    if (!published) return Failure{where + "hash file '" + update.hashAddress + "': " + published.error()};
    update.expected = std::move(published).value();
    service_.RememberRemoteHash(update.catalogId, update.expected);
    StartCatalog(update);
    return {};
  }
  if (update.fetched || !update.catalogRequest.IsDone()) return {};
  // Without a key this request was never started; the step then relies on such a request counting
  // as done.
  if (!update.signatureRequest.IsDone()) return {};
  const std::string from = where + "'" + update.catalogAddress + "': ";
  if (!update.catalogRequest.Error().empty()) return Failure{from + update.catalogRequest.Error()};
  if (update.catalogRequest.NotModified() && !update.catalogCopy) {
    return Failure{from + "the server answered 304 (not modified) to a request that was not conditional"};
  }
  // After a 304 the body is the cached update, and it passes through the same digest, signature
  // and binding checks as a fresh download. If the published digest has moved on, the old copy
  // fails below.
  const Result<std::string> body =
      update.catalogCopy ? update.catalogCopy->BodyOf(update.catalogRequest) : Result<std::string>(update.catalogRequest.Text());
  if (!body) return Failure{from + body.error()};
  const std::string& bytes = body.value();
  const std::string digest = Sha256::Hex(bytes);
  if (digest != update.expected) {
    return Failure{from + "the catalog has SHA-256 " + digest + " but its hash file says " + update.expected};
  }
  try {
    ContentCatalog catalog = ContentCatalog::Parse(bytes);
    // Install replaces the catalog that has the document's own id, so another id here would
    // overwrite a catalog nobody asked to update.
    if (catalog.id != update.catalogId) return Failure{from + "it is the catalog '" + catalog.id + "'"};
    // Stored before the signature check, which reads the bytes from the update.
    update.bytes = bytes;
    // Signed catalogs: nothing of one whose signature is missing or wrong, or that is not bound
    // to this client (another channel, an older sequence, expired), is used or kept.
    if (trust_) {
      const Result<void> signature = CheckSignature(update);
      if (!signature) return Failure{from + signature.error()};
      // Looked up now and not kept from the constructor, so the sequence floors are those in force
      // when the download ends.
      const CatalogInUse* inUse = service_.Catalogs().Find(update.catalogId);
      if (inUse == nullptr) return Failure{from + "no catalog in use has that id"};
      const Result<void> bound = CatalogTrust::CheckFetched(catalog, digest, *inUse, accepted_, AssetSettings::UnixTime());
      if (!bound) return Failure{from + bound.error()};
    }
    // Set last, as it marks the update as ready to install; a catalog that failed a check above
    // never gets here.
    update.fetched = std::move(catalog);
  } catch (const CatalogError& e) {
    return Failure{from + e.what()};
  }
  return {};
}

// True means the job is over, by failure as well as by success; the state says which.
bool CatalogUpdateJob::Advance() {
  bool ready = true;
  for (Update& update : updates_) {
    const Result<void> step = Step(update);
    if (!step) {
      Cancel();
      state_->Fail(step.error());
      return true;
    }
    // The step runs before this test, so one slow update does not hold back the requests of the
    // others.
    ready = ready && update.fetched.has_value();
  }
  if (!ready) return false;
  std::vector<std::shared_ptr<ResourceLocator>> locators;
  try {
    // The sequences first: a crash after this leaves them recorded, never a catalog in use above them.
    if (trust_) {
      for (const Update& update : updates_) {
        // update.expected serves as the digest of the bytes because Step has shown the two to be
        // equal.
        accepted_.Record(update.catalogId, {update.fetched->channel, update.fetched->sequence, update.expected});
      }
    }
    for (Update& update : updates_) {
      // The catalog is moved out here, so the code below uses only the id, the bytes and the
      // request of an update.
      locators.push_back(service_.Catalogs().Install(std::move(*update.fetched), update.bytes).locator);
    }
  } catch (const std::runtime_error& e) {
    state_->Fail("cannot update catalogs: " + std::string(e.what()));
    return true;
  }
  for (Update& update : updates_) {
    // The installed bytes are now the cached update: its validators make the next request conditional.
    try {
      // Install has already written the file, hence false for writeCopy. A failure here costs only
      // a full download next time, so it is logged and the update still succeeds.
      ConditionalCopy(service_.Catalogs().CachedPath(update.catalogId)).Keep(update.catalogRequest, update.bytes, false);
    } catch (const std::runtime_error& e) {
      Log::Warning("cannot keep the validators of catalog '" + update.catalogId + "' for conditional requests: " + e.what());
    }
  }
  state_->result = std::move(locators);
  state_->Succeed();
  return true;
}

// Leaves state_ alone: Advance fails it after this call, and Abort aborts it.
void CatalogUpdateJob::Cancel() {
  for (Update& update : updates_) {
    update.hashRequest.Release();
    update.catalogRequest.Release();
    update.signatureRequest.Release();
  }
}

void CatalogUpdateJob::Abort() {
  Cancel();
  state_->Abort();
}
