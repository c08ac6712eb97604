#include "platform/assets/CatalogUpdateJob.h"

#include <algorithm>
#include <stdexcept>

#include "platform/assets/CatalogCheckJob.h"
#include "platform/assets/CatalogError.h"
#include "platform/assets/ContentFiles.h"
#include "platform/assets/Sha256.h"
#include "platform/assets/AssetSettings.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Ed25519.h"
#include "platform/core/Log.h"

CatalogUpdateJob::CatalogUpdateJob(AssetService& service, std::shared_ptr<State> state, const std::vector<std::string>& ids)
    : service_(service), state_(std::move(state)) {
  // Read once per update: a key that cannot be read refuses the update instead of trusting it.
  const std::string keyFile = AssetSettings::ContentKeyFile();
  if (!keyFile.empty()) {
    std::optional<std::string> pem;
    try {
      pem = ContentFiles::ReadIfExists(keyFile);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(std::string("cannot read the content key (--content-key): ") + e.what());
    }
    if (!pem || pem->empty()) throw std::runtime_error("the content key file (--content-key) '" + keyFile + "' does not exist or is empty");
    contentKey_ = std::move(*pem);
  }
  CatalogStore& store = service.Catalogs();
  for (const std::string& id : ids) {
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
    if (!contentKey_.empty()) {
      update.signatureAddress = service.AddressOf(
          ResourceLocation(id, SignatureAddressOf(inUse->catalog.remoteCatalog), ResourceLocation::CATALOG_SIGNATURE));
    }
    update.expected = service.RemoteHash(id).value_or("");
    update.hashCopy.emplace(store.HashCopyPath(id));
    // Only the update in use is asked for conditionally: a 304 then stands for the bytes in use.
    if (inUse->fromCache) update.catalogCopy.emplace(store.CachedPath(id));
    updates_.push_back(std::move(update));
  }
  for (Update& update : updates_) {
    if (update.expected.empty()) {
      update.hashRequest = CatalogCheckJob::RequestHashFile(update.hashAddress, *update.hashCopy);
    } else {
      StartCatalog(update);
    }
  }
}

std::string CatalogUpdateJob::SignatureAddressOf(const std::string& catalogAddress) {
  // The query (a version suffix, say) stays at the end.
  const std::size_t query = catalogAddress.find_first_of("?#");
  std::string path = catalogAddress.substr(0, query);
  const std::string rest = query == std::string::npos ? std::string() : catalogAddress.substr(query);
  constexpr std::string_view JSON = ".json";
  if (path.size() >= JSON.size() && path.compare(path.size() - JSON.size(), JSON.size(), JSON) == 0) {
    path.resize(path.size() - JSON.size());
  }
  return path + ".sig" + rest;
}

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

Result<void> CatalogUpdateJob::CheckSignature(const Update& update) const {
  const std::string where = "signature file '" + update.signatureAddress + "': ";
  if (!update.signatureRequest.Error().empty()) return Failure{where + update.signatureRequest.Error()};
  std::string text = update.signatureRequest.Text();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  std::string signature;
  try {
    signature = Base64::Decode(text);
  } catch (const CryptoError& e) {
    return Failure{where + "it does not hold a signature in Base64: " + e.what()};
  }
  try {
    if (!Ed25519::Verify(update.bytes, signature, contentKey_)) {
      return Failure{where + "the catalog's signature does not verify against the content key"};
    }
  } catch (const CryptoError& e) {
    return Failure{std::string("the content key (--content-key): ") + e.what()};
  }
  return {};
}

Result<void> CatalogUpdateJob::Step(Update& update) {
  const std::string where = "cannot update catalog '" + update.catalogId + "': ";
  if (!update.started) {
    if (!update.hashRequest.IsDone()) return {};
    Result<std::string> published = CatalogCheckJob::TakeHashFile(update.hashRequest, *update.hashCopy, update.catalogId);
    if (!published) return Failure{where + "hash file '" + update.hashAddress + "': " + published.error()};
    update.expected = std::move(published).value();
    service_.RememberRemoteHash(update.catalogId, update.expected);
    StartCatalog(update);
    return {};
  }
  if (update.fetched || !update.catalogRequest.IsDone()) return {};
  if (!update.signatureRequest.IsDone()) return {};
  const std::string from = where + "'" + update.catalogAddress + "': ";
  if (!update.catalogRequest.Error().empty()) return Failure{from + update.catalogRequest.Error()};
  if (update.catalogRequest.NotModified() && !update.catalogCopy) {
    return Failure{from + "the server answered 304 (not modified) to a request that was not conditional"};
  }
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
    if (catalog.id != update.catalogId) return Failure{from + "it is the catalog '" + catalog.id + "'"};
    update.bytes = bytes;
    // Signed catalogs: nothing of one whose signature is missing or wrong is used or kept.
    if (!contentKey_.empty()) {
      const Result<void> signature = CheckSignature(update);
      if (!signature) return Failure{from + signature.error()};
    }
    update.fetched = std::move(catalog);
  } catch (const CatalogError& e) {
    return Failure{from + e.what()};
  }
  return {};
}

bool CatalogUpdateJob::Advance() {
  bool ready = true;
  for (Update& update : updates_) {
    const Result<void> step = Step(update);
    if (!step) {
      Cancel();
      state_->Fail(step.error());
      return true;
    }
    ready = ready && update.fetched.has_value();
  }
  if (!ready) return false;
  std::vector<std::shared_ptr<ResourceLocator>> locators;
  try {
    for (Update& update : updates_) {
      locators.push_back(service_.Catalogs().Install(std::move(*update.fetched), update.bytes).locator);
    }
  } catch (const std::runtime_error& e) {
    state_->Fail("cannot update catalogs: " + std::string(e.what()));
    return true;
  }
  for (Update& update : updates_) {
    // The installed bytes are now the cached update: its validators make the next request conditional.
    try {
      ConditionalCopy(service_.Catalogs().CachedPath(update.catalogId)).Keep(update.catalogRequest, update.bytes, false);
    } catch (const std::runtime_error& e) {
      Log::Warning("cannot keep the validators of catalog '" + update.catalogId + "' for conditional requests: " + e.what());
    }
  }
  state_->result = std::move(locators);
  state_->Succeed();
  return true;
}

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
