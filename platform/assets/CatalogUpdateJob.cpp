/*
 * Takes several catalogs through download and verification side by side and installs them
 * together. Each Update first fetches its hash file, unless the service already remembers a
 * digest, and then the catalog itself. Advance calls Step on every update each time and goes on to
 * Install only when all of them hold a parsed catalog. The first failure cancels the remaining
 * requests and ends the job. The result lists the new locators in the order of the requested ids.
 */
#include "platform/assets/CatalogUpdateJob.h"

#include <algorithm>
#include <stdexcept>

#include "platform/assets/CatalogCheckJob.h"
#include "platform/assets/CatalogError.h"
#include "platform/assets/Sha256.h"

CatalogUpdateJob::CatalogUpdateJob(AssetService& service, std::shared_ptr<State> state, const std::vector<std::string>& ids)
    : service_(service), state_(std::move(state)) {
  CatalogStore& store = service.Catalogs();
  for (const std::string& id : ids) {
    // A repeated id is dropped: a, b, a gives two updates and two locators.
    if (std::any_of(updates_.begin(), updates_.end(), [&id](const Update& u) { return u.catalogId == id; })) continue;
    const CatalogInUse* inUse = store.Find(id);
    if (inUse == nullptr) throw std::runtime_error("cannot update catalog '" + id + "': no catalog in use has that id");
    if (inUse->catalog.remoteCatalog.empty()) {
      throw std::runtime_error("cannot update catalog '" + id + "': it names no remote catalog");
    }
    Update update;
    update.catalogId = id;
    update.catalogAddress =
        service.AddressOf(ResourceLocation(id, inUse->catalog.remoteCatalog, ResourceLocation::CATALOG));
    update.hashAddress = service.AddressOf(ResourceLocation(id, inUse->catalog.remoteHash, ResourceLocation::CATALOG_HASH));
    // An empty digest marks one not known yet; the loop below then asks for the hash file first.
    update.expected = service.RemoteHash(id).value_or("");
    updates_.push_back(std::move(update));
  }
  // Requests start in a second loop, so an id refused above leaves none running.
  for (Update& update : updates_) {
    if (update.expected.empty()) {
      update.hashRequest = WebRequest::Get(update.hashAddress);
    } else {
      update.catalogRequest = WebRequest::Get(update.catalogAddress);
      update.started = true;
    }
  }
}

// An empty return means only that nothing failed; whether the update is finished shows in its
// fetched field.
std::string CatalogUpdateJob::Step(Update& update) {
  const std::string where = "cannot update catalog '" + update.catalogId + "': ";
  if (!update.started) {
    if (!update.hashRequest.IsDone()) return {};
    if (!update.hashRequest.Error().empty()) {
      return where + "hash file '" + update.hashAddress + "': " + update.hashRequest.Error();
    }
    try {
      update.expected = CatalogCheckJob::ReadHashFile(update.hashRequest.Text());
    } catch (const std::runtime_error& e) {
      return where + "hash file '" + update.hashAddress + "': " + e.what();
    }
    service_.RememberRemoteHash(update.catalogId, update.expected);
    update.catalogRequest = WebRequest::Get(update.catalogAddress);
    update.started = true;
    return {};
  }
  // Once fetched, an update is not hashed and parsed again while the others are still loading.
  if (update.fetched || !update.catalogRequest.IsDone()) return {};
  const std::string from = where + "'" + update.catalogAddress + "': ";
  if (!update.catalogRequest.Error().empty()) return from + update.catalogRequest.Error();
  const std::string& bytes = update.catalogRequest.Text();
  const std::string digest = Sha256::Hex(bytes);
  // The digest is compared before parsing, so a truncated or mismatched download is reported as
  // such and not as bad JSON.
  if (digest != update.expected) {
    return from + "the catalog has SHA-256 " + digest + " but its hash file says " + update.expected;
  }
  try {
    ContentCatalog catalog = ContentCatalog::Parse(bytes);
    // A matching digest does not prove that the address served the right catalog; Install would
    // put this one in place of another id.
    if (catalog.id != update.catalogId) return from + "it is the catalog '" + catalog.id + "'";
    update.fetched = std::move(catalog);
  } catch (const CatalogError& e) {
    return from + e.what();
  }
  // Kept beside the parsed catalog because Install writes and hashes the exact bytes received.
  update.bytes = bytes;
  return {};
}

bool CatalogUpdateJob::Advance() {
  bool ready = true;
  for (Update& update : updates_) {
    const std::string failure = Step(update);
    if (!failure.empty()) {
      // One bad update stops the whole set, even when others are complete; nothing has been
      // installed at this point.
      Cancel();
      state_->Fail(failure);
      return true;
    }
    // The loop goes on after an unready update, so that each of them moves forward in every call.
    ready = ready && update.fetched.has_value();
  }
  if (!ready) return false;
  std::vector<std::shared_ptr<ResourceLocator>> locators;
  try {
    for (Update& update : updates_) {
      // The locator is copied out at once, because Install returns a reference into the store's
      // list, which the next Install may move.
      locators.push_back(service_.Catalogs().Install(std::move(*update.fetched), update.bytes).locator);
    }
  } catch (const std::runtime_error& e) {
    state_->Fail("cannot update catalogs: " + std::string(e.what()));
    return true;
  }
  state_->result = std::move(locators);
  state_->Succeed();
  return true;
}

void CatalogUpdateJob::Cancel() {
  // An update whose digest was already known never started its hash request; both are released
  // regardless.
  for (Update& update : updates_) {
    update.hashRequest.Release();
    update.catalogRequest.Release();
  }
}

void CatalogUpdateJob::Abort() {
  Cancel();
  state_->Abort();
}
