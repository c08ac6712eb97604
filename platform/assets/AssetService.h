#pragma once
// The engine's asset service: content catalogs (the package's, replaced by cached updates), their
// update check and update, bundle downloads into the content cache, and loading assets out of
// bundles. Obtained with Engine::Current().Service<AssetService>() (or through Assets).
//
// Frame thread only. Every operation is done in a Completions phase, never on the call: even one
// whose result is known at once is reported in the next Completions phase. The folders are the
// ones the "package" and "data" settings name when the service starts (its first use in an
// engine). Destroyed with its engine: unfinished operations end Failed ("aborted") and no
// callback runs after that; partial downloads stay on the disk for a later resume.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/AsyncOperationHandle.h"
#include "platform/assets/BundleCache.h"
#include "platform/assets/DownloadPurpose.h"
#include "platform/assets/BundleDownloader.h"
#include "platform/assets/CatalogStore.h"
#include "platform/assets/ResourceLocation.h"
#include "platform/core/Result.h"
#include "platform/assets/ResourceLocator.h"
#include "platform/core/Engine.h"
#include "platform/core/Value.h"

class AssetJob;
class OperationQueue;
class Texture;
class WebService;
class ZipBundle;

// One bundle that an operation needs, as the location rewrite hook placed it.
struct BundleNeed {
  std::shared_ptr<const ResourceLocation> location;
  std::string address;    // what the hook answered
  std::string localPath;  // set when the address is a local file (a bundle shipped in the package)
  bool present = false;   // the local file is there, or a verified copy is in the cache
  // Set when a patch against a cached older version costs fewer bytes than the rest of the file.
  std::optional<ChosenPatch> patch;

  // Bytes the fetch brings over the network: the patch's or the whole bundle's.
  std::int64_t WireSize() const { return patch ? patch->patch.Size : location->Data()->BundleSize; }
};

class AssetService : public EngineService {
 public:
  using TransformFunc = std::function<std::string(const ResourceLocation&)>;

  // Needs a running engine: it hooks into the Completions phase, after the web pump.
  AssetService();
  ~AssetService() override;
  AssetService(const AssetService&) = delete;
  AssetService& operator=(const AssetService&) = delete;

  // Reads the catalogs (once; later calls only report). Every other operation does this first.
  AsyncOperationHandle<bool> Initialize();
  // Fetches each updatable catalog's hash file; the result lists the ids whose hash differs from
  // the catalog in use.
  AsyncOperationHandle<std::vector<std::string>> CheckForCatalogUpdates();
  // Downloads each catalog, checks it against its hash file (the one the last check fetched, else
  // fetched now), writes it into the cache and puts it in use. Nothing is written until every
  // catalog asked for has arrived and checked out. One locator per updated catalog.
  AsyncOperationHandle<std::vector<std::shared_ptr<ResourceLocator>>> UpdateCatalogs(const std::vector<std::string>& ids);
  // Bytes still to download for the bundles the keys need; each bundle counted once, a patched
  // one with the size of its patch.
  AsyncOperationHandle<std::int64_t> GetDownloadSize(const std::vector<std::string>& keys);
  // Fetches every bundle the key needs that is not in the cache yet. While a whole-update download
  // (below) holds a failed bundle, a key that needs it fails with it.
  AsyncOperationHandle<bool> DownloadDependencies(const std::string& key);
  // Fetches every bundle the keys need, each once, up to the transfer limit at once across keys.
  // The disk-space check covers them all before anything starts.
  AsyncOperationHandle<bool> DownloadDependencies(const std::vector<std::string>& keys);
  // DownloadDependencies(keys), started only when the keys' bundles can be downloaded now (local
  // ones present, sizes, disk space): the failure gives the reason, and nothing starts.
  Result<AsyncOperationHandle<bool>> DownloadDependenciesIfPossible(const std::vector<std::string>& keys);
  // Every bundle of the catalog that is neither local nor verified in the cache; 0 when complete.
  [[nodiscard]] std::size_t MissingBundles(const CatalogInUse& catalog) const;
  // Removes partial files and cached bundles that no catalog in use names, until `budgetSeconds`
  // have passed (the rest waits for a later call). Returns the number of files removed.
  std::size_t RemoveUnusedFiles(double budgetSeconds);
  AsyncOperationHandle<Bytes> LoadBytes(const std::string& key);
  AsyncOperationHandle<std::string> LoadText(const std::string& key);
  // The asset must be a PNG picture.
  AsyncOperationHandle<std::shared_ptr<Texture>> LoadTexture(const std::string& key);

  // Reads another entry of the asset's bundle by the entry's own name; none when it has none.
  using BundleReader = std::function<std::optional<std::string>(const std::string& entryName)>;
  // Makes a load's result from the asset's entry name, its bytes and the rest of its bundle.
  template <class T>
  using EntryReader = std::function<T(const std::string& entryName, std::string&& bytes, const BundleReader& bundle)>;
  // An asset of a type this service does not know, made by the layer that owns the type (the UI's
  // atlases and templates). An exception from `read` fails the operation with its text.
  template <class T>
  AsyncOperationHandle<T> LoadWith(const std::string& key, EntryReader<T> read) {
    auto state = NewState<T>();
    StartLoadRead(key, state, [state, read = std::move(read)](const std::string& entryName, std::string&& bytes,
                                                              const BundleReader& bundle) {
      state->result = read(entryName, std::move(bytes), bundle);
      state->Succeed();
    });
    return AsyncOperationHandle<T>(state);
  }

  // Called for every location used (catalogs, hash files, bundles, assets); its answer is the
  // address or entry name actually used. An empty function removes the hook.
  void SetInternalIdTransformFunc(TransformFunc hook) { transform_ = std::move(hook); }
  std::string AddressOf(const ResourceLocation& location) const;

  // <package>/content.
  static std::string LocalContentFolder();

  // For the service's jobs.
  CatalogStore& Catalogs();  // read on first use; CatalogError or std::runtime_error
  const BundleCache& Cache() const { return cache_; }
  BundleDownloader& Downloader() { return downloader_; }
  void RememberRemoteHash(const std::string& catalogId, const std::string& sha256) { remoteHashes_[catalogId] = sha256; }
  std::optional<std::string> RemoteHash(const std::string& catalogId) const;
  // The bundles the locations need (bundles themselves, and assets' dependencies), each once,
  // placed through the hook. std::runtime_error from the hook passes through.
  std::vector<BundleNeed> PlanBundles(const ResourceLocator::Locations& locations) const;
  // The locations of every key; std::runtime_error naming the first key no catalog has.
  ResourceLocator::Locations LocateAll(const std::vector<std::string>& keys);

 private:
  struct JobEntry {
    std::unique_ptr<AssetJob> job;
    std::shared_ptr<AsyncOperationState> state;
    bool finished = false;
  };

  template <class T>
  std::shared_ptr<TypedOperationState<T>> NewState() {
    return std::make_shared<TypedOperationState<T>>(queue_);
  }
  void Run(const std::shared_ptr<AsyncOperationState>& state, std::unique_ptr<AssetJob> job);
  AsyncOperationHandle<bool> StartDownload(const std::vector<std::string>& keys, DownloadPurpose purpose);
  // Plans the keys' bundles and runs their download job; throws when it cannot start.
  void RunDownload(const std::shared_ptr<TypedOperationState<bool>>& state, const std::vector<std::string>& keys,
                   DownloadPurpose purpose);
  // The cheapest way to the bundle over the network: a patch from a verified cached version when
  // one costs fewer bytes than what is left of the whole file.
  std::optional<ChosenPatch> ChoosePatch(const ResourceLocation& bundle) const;
  // Starts the load of one asset; `deliver` turns its bytes into the operation's result.
  void StartLoad(const std::string& key, const std::shared_ptr<AsyncOperationState>& state,
                 std::function<void(std::string&&)> deliver);
  // Same, for assets that read more entries of their bundle (by the entry's own name).
  using EntryDeliver = std::function<void(const ZipBundle&, const std::string& entryName, std::string&&)>;
  void StartLoadEntry(const std::string& key, const std::shared_ptr<AsyncOperationState>& state, EntryDeliver deliver);
  void StartLoadRead(const std::string& key, const std::shared_ptr<AsyncOperationState>& state,
                     std::function<void(const std::string&, std::string&&, const BundleReader&)> deliver);
  void Pump();
  void PumpOnce();
  // Time one Completions phase may spend on operations that finish at once, one after another:
  // half of a frame at 60 a second.
  static constexpr double CHAIN_BUDGET_SECONDS = 0.008;

  WebService& web_;
  std::shared_ptr<OperationQueue> queue_;
  BundleCache cache_;
  CatalogStore catalogs_;
  BundleDownloader downloader_;
  TransformFunc transform_;
  std::map<std::string, std::string> remoteHashes_;
  std::vector<std::shared_ptr<JobEntry>> jobs_;
  PhaseHook hook_;
};
