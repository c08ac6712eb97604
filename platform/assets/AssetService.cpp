/*
 * Turns content keys into asynchronous operations: keys are located in the catalogs, the bundles
 * they need are planned, and jobs fetch what is missing before the result is delivered. Operations
 * that need no waiting finish at once; the others become entries in jobs_, which Pump advances in
 * the Completions phase of each frame. Errors thrown while an operation starts usually end up in
 * its state, so the caller sees them through the handle. Planning looks only at the catalogs, the
 * cache and the disk, and is shared by size queries, downloads and loads so that they agree.
 */
#include "platform/assets/AssetService.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <unordered_set>

#include "platform/assets/AssetJob.h"
#include "platform/assets/BundleDownloadJob.h"
#include "platform/assets/BundlePatchCodec.h"
#include "platform/assets/CatalogCheckJob.h"
#include "platform/assets/CatalogUpdateJob.h"
#include "platform/assets/OperationQueue.h"
#include "platform/assets/PathRules.h"
#include "platform/assets/ZipBundle.h"
#include "platform/core/Log.h"
#include "platform/assets/AssetSettings.h"
#include "platform/assets/EntryPath.h"
#include "platform/core/Texture.h"
#include "platform/web/WebService.h"

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string CacheRoot() { return AssetSettings::DataFolder() + "/content-cache"; }

}  // namespace

// The web pump is made first, so that it is destroyed after this service: bundle transfers are
// detached from it while it still exists.
AssetService::AssetService()
    : web_(Engine::Current().Service<WebService>()),
      queue_(std::make_shared<OperationQueue>()),
      cache_(CacheRoot()),
      catalogs_(LocalContentFolder(), cache_.CatalogFolder()),
      downloader_(web_, cache_) {
  // The hook captures this, so the destructor must drop it before anything else goes.
  hook_ = Engine::Current().AddPhaseHook(FramePhase::Completions, [this] { Pump(); });
}

// Order matters: without the hook no pump can run during teardown, and unfinished jobs are told to
// abort while the service's members still exist. Operations may outlive the service; their
// cancellers hold weak references and find nothing once jobs_ is cleared.
AssetService::~AssetService() {
  hook_.Reset();
  for (const auto& entry : jobs_) {
    if (!entry->finished) entry->job->Abort();
  }
  jobs_.clear();
  queue_.reset();
}

std::string AssetService::LocalContentFolder() { return AssetSettings::PackageFolder() + "/content"; }

// The hook sees bundles, patches and the entry names of assets alike; without one the internal id
// is the address.
std::string AssetService::AddressOf(const ResourceLocation& location) const {
  return transform_ ? transform_(location) : location.InternalId();
}

// Loads on first use, so any caller may be the one to meet a loading error.
CatalogStore& AssetService::Catalogs() {
  if (!catalogs_.IsLoaded()) catalogs_.Load();
  return catalogs_;
}

std::optional<std::string> AssetService::RemoteHash(const std::string& catalogId) const {
  const auto it = remoteHashes_.find(catalogId);
  if (it == remoteHashes_.end()) return std::nullopt;
  return it->second;
}

// One unknown key fails the whole request. Overlapping keys leave repeated locations in the
// result; PlanBundles removes the repeated bundles.
ResourceLocator::Locations AssetService::LocateAll(const std::vector<std::string>& keys) {
  ResourceLocator::Locations all;
  for (const std::string& key : keys) {
    const ResourceLocator::Locations found = Catalogs().Locate(key);
    if (found.empty()) throw std::runtime_error("no content catalog has the key '" + key + "'");
    all.insert(all.end(), found.begin(), found.end());
  }
  return all;
}

// Accepts bundles themselves as well as assets, for which it takes the dependencies. Needs come
// out in order of first appearance.
std::vector<BundleNeed> AssetService::PlanBundles(const ResourceLocator::Locations& locations) const {
  std::vector<BundleNeed> needs;
  std::unordered_set<std::string> seen;
  const auto add = [&](const std::shared_ptr<const ResourceLocation>& bundle) {
    // Bundles are the same bundle when their bytes are: counted and fetched once.
    if (!seen.insert(bundle->Data()->Hash).second) return;
    BundleNeed need;
    need.location = bundle;
    need.address = AddressOf(*bundle);
    if (PathRules::IsRemoteAddress(need.address)) {
      // For a remote bundle localPath stays empty. Callers test that to tell a download from a
      // package file.
      need.present = cache_.IsCached(*bundle->Data());
      if (!need.present) need.patch = ChoosePatch(*bundle);
    } else {
      need.localPath = PathRules::LocalPathOf(need.address);
      need.present = IsRegularFile(need.localPath);
    }
    needs.push_back(std::move(need));
  };
  for (const auto& location : locations) {
    if (location->IsBundle()) {
      add(location);
    } else {
      for (const auto& dependency : location->Dependencies()) add(dependency);
    }
  }
  return needs;
}

// Picks the patch with the fewest bytes still to come, or none when the whole file costs no more.
// For a bundle of 100 with 30 already fetched, the mark is 70; a patch of 60 lowers it to 60, and
// a patch of 65 with 10 fetched then wins with 55.
std::optional<ChosenPatch> AssetService::ChoosePatch(const ResourceLocation& bundle) const {
  const BundleRequestOptions& options = *bundle.Data();
  std::optional<ChosenPatch> chosen;
  std::int64_t cheapest = options.BundleSize - cache_.PartialBytes(options);
  for (const BundlePatch& patch : options.Patches) {
    // A patch that failed before is passed over, which leaves another patch or the whole file.
    if (downloader_.PatchFailed(patch.Hash)) continue;
    if (BundlePatchCodec::WindowLogFor(patch.FromSize, options.BundleSize) == 0) continue;
    const std::int64_t toCome = patch.Size - cache_.PatchPartialBytes(patch);
    // On a tie the whole file, or the earlier patch, is kept.
    if (toCome >= cheapest) continue;
    // A patch is of use only with the old bundle it starts from, so that one must be in the cache.
    if (!cache_.IsCached(BundleRequestOptions{options.BundleName, patch.FromHash, patch.FromSize})) continue;
    // A temporary location, made so that the address hook can redirect patches as it does bundles.
    const ResourceLocation location(patch.FromHash + "_" + patch.Hash, patch.InternalId, ResourceLocation::BUNDLE_PATCH);
    chosen = ChosenPatch{patch, AddressOf(location)};
    cheapest = toCome;
  }
  // A hook that moves the patch off the network (a package path) leaves the whole file to fetch.
  if (chosen && !PathRules::IsRemoteAddress(chosen->address)) chosen.reset();
  return chosen;
}

// Takes ownership of the job and ties it to its operation; the job first advances in a later round
// of PumpOnce.
void AssetService::Run(const std::shared_ptr<AsyncOperationState>& state, std::unique_ptr<AssetJob> job) {
  auto entry = std::make_shared<JobEntry>();
  entry->job = std::move(job);
  entry->state = state;
  std::weak_ptr<JobEntry> weak = entry;
  // The weak pointer keeps the state from holding the job alive. Marking the entry finished before
  // Cancel makes a second call do nothing and makes PumpOnce skip it; the entry itself is erased
  // there, not here.
  state->SetCanceller([weak] {
    if (auto running = weak.lock(); running && !running->finished) {
      running->finished = true;
      running->job->Cancel();
    }
  });
  jobs_.push_back(std::move(entry));
}

AsyncOperationHandle<bool> AssetService::Initialize() {
  auto state = NewState<bool>();
  try {
    Catalogs();
    state->result = true;
    state->Succeed();
  } catch (const std::runtime_error& e) {
    state->Fail(std::string("cannot read the content catalogs: ") + e.what());
  }
  return AsyncOperationHandle<bool>(state);
}

AsyncOperationHandle<std::vector<std::string>> AssetService::CheckForCatalogUpdates() {
  auto state = NewState<std::vector<std::string>>();
  try {
    Run(state, std::make_unique<CatalogCheckJob>(*this, state));
  } catch (const std::exception& e) {
    state->Fail(e.what());
  }
  return AsyncOperationHandle<std::vector<std::string>>(state);
}

AsyncOperationHandle<std::vector<std::shared_ptr<ResourceLocator>>> AssetService::UpdateCatalogs(
    const std::vector<std::string>& ids) {
  auto state = NewState<std::vector<std::shared_ptr<ResourceLocator>>>();
  try {
    if (ids.empty()) {
      // With no ids there is nothing to update: the catalogs are loaded and the result stays an
      // empty list.
      Catalogs();
      state->Succeed();
    } else {
      Run(state, std::make_unique<CatalogUpdateJob>(*this, state, ids));
    }
  } catch (const std::exception& e) {
    state->Fail(e.what());
  }
  return AsyncOperationHandle<std::vector<std::shared_ptr<ResourceLocator>>>(state);
}

// Shared bundles count once: if one key needs X (5 MB) and another X and Y (2 MB), the answer is 7
// MB, or 2 MB with X already cached.
AsyncOperationHandle<std::int64_t> AssetService::GetDownloadSize(const std::vector<std::string>& keys) {
  auto state = NewState<std::int64_t>();
  try {
    std::int64_t bytes = 0;
    for (const BundleNeed& need : PlanBundles(LocateAll(keys))) {
      // A missing package file cannot be downloaded; the download itself reports it.
      if (need.present || !need.localPath.empty()) continue;
      // Checked addition, because signed overflow is undefined in C++ and sizes come from
      // catalogs.
      if (__builtin_add_overflow(bytes, need.WireSize(), &bytes)) {
        throw std::runtime_error("the download size of these keys adds up beyond 2^63 bytes");
      }
    }
    state->result = bytes;
    state->Succeed();
  } catch (const std::exception& e) {
    state->Fail(e.what());
  }
  return AsyncOperationHandle<std::int64_t>(state);
}

// The overload chooses the purpose: a single key runs as Key, a list as Update even when it holds
// one key.
AsyncOperationHandle<bool> AssetService::DownloadDependencies(const std::string& key) {
  return StartDownload({key}, BundleDownloadJob::Purpose::Key);
}

AsyncOperationHandle<bool> AssetService::DownloadDependencies(const std::vector<std::string>& keys) {
  return StartDownload(keys, BundleDownloadJob::Purpose::Update);
}

// Throws when the download cannot start. Its callers differ only in how they report that:
// StartDownload fails the operation, DownloadDependenciesIfPossible returns a failure.
void AssetService::RunDownload(const std::shared_ptr<TypedOperationState<bool>>& state, const std::vector<std::string>& keys,
                               BundleDownloadJob::Purpose purpose) {
  const std::vector<BundleNeed> needs = PlanBundles(LocateAll(keys));
  // The job checks the needs first: a refusal throws before anything is queued.
  Run(state, std::make_unique<BundleDownloadJob>(*this, state, needs, purpose, [state] {
    state->result = true;
    state->Succeed();
  }));
  // Started now, not at the next frame's pump.
  downloader_.StartQueued();
}

AsyncOperationHandle<bool> AssetService::StartDownload(const std::vector<std::string>& keys, BundleDownloadJob::Purpose purpose) {
  auto state = NewState<bool>();
  try {
    RunDownload(state, keys, purpose);
  } catch (const std::exception& e) {
    state->Fail(e.what());
  }
  return AsyncOperationHandle<bool>(state);
}

void AssetService::StartLoad(const std::string& key, const std::shared_ptr<AsyncOperationState>& state,
                             std::function<void(std::string&&)> deliver) {
  StartLoadEntry(key, state, [deliver = std::move(deliver)](const ZipBundle&, const std::string&, std::string&& bytes) {
    deliver(std::move(bytes));
  });
}

// Resolves the key to exactly one asset, has a job make its bundle present, then reads the entry
// and hands it on. Errors before the job is queued fail the state here.
void AssetService::StartLoadEntry(const std::string& key, const std::shared_ptr<AsyncOperationState>& state,
                                  EntryDeliver deliver) {
  try {
    std::shared_ptr<const ResourceLocation> asset;
    std::size_t count = 0;
    for (const auto& location : LocateAll({key})) {
      if (location->ProviderId() != ResourceLocation::ASSET_IN_BUNDLE) continue;
      // Keeps the first match but goes on counting, so that the error below can say how many there
      // are.
      if (count++ == 0) asset = location;
    }
    if (count == 0) throw std::runtime_error("the key '" + key + "' names no asset");
    if (count > 1) {
      throw std::runtime_error("the key '" + key + "' names " + std::to_string(count) + " assets; load one by its own key");
    }
    const std::string entryName = AddressOf(*asset);
    // Only the first dependency is fetched, as the entry is read from that bundle alone.
    const std::vector<BundleNeed> needs = PlanBundles({asset->Dependencies().front()});
    const BundleNeed need = needs.front();
    // The path is worked out before the file need exist; it is opened only in the job's callback.
    const std::string path = need.localPath.empty() ? cache_.BundlePath(*need.location->Data()) : need.localPath;
    const bool fromCache = need.localPath.empty();
    const BundleRequestOptions options = *need.location->Data();
    Run(state, std::make_unique<BundleDownloadJob>(*this, state, needs, BundleDownloadJob::Purpose::Load,
                                                   [this, fromCache, options, path, entryName, key, deliver = std::move(deliver)] {
      std::optional<std::string> bytes;
      std::unique_ptr<ZipBundle> bundle;
      try {
        bundle = std::make_unique<ZipBundle>(path);
        bytes = bundle->Read(entryName);
      } catch (const std::runtime_error& e) {
        // A cached copy that cannot be read is not kept: the next load fetches it again instead of
        // failing the same way.
        if (fromCache) {
          cache_.Forget(options);
          throw std::runtime_error(std::string(e.what()) + " (removed from the cache; it is fetched again when next needed)");
        }
        // A package file cannot be fetched again, so its error goes on unchanged.
        throw;
      }
      // The bundle itself was readable, so a missing entry does not drop the cached copy.
      if (!bytes) throw std::runtime_error("asset '" + key + "': the bundle '" + path + "' has no entry '" + entryName + "'");
      deliver(*bundle, entryName, std::move(*bytes));
    }));
  } catch (const std::exception& e) {
    state->Fail(e.what());
  }
}

AsyncOperationHandle<Bytes> AssetService::LoadBytes(const std::string& key) {
  auto state = NewState<Bytes>();
  StartLoad(key, state, [state](std::string&& bytes) {
    state->result.data.assign(bytes.begin(), bytes.end());
    state->Succeed();
  });
  return AsyncOperationHandle<Bytes>(state);
}

AsyncOperationHandle<std::string> AssetService::LoadText(const std::string& key) {
  auto state = NewState<std::string>();
  StartLoad(key, state, [state](std::string&& bytes) {
    state->result = std::move(bytes);
    state->Succeed();
  });
  return AsyncOperationHandle<std::string>(state);
}

AsyncOperationHandle<std::shared_ptr<Texture>> AssetService::LoadTexture(const std::string& key) {
  auto state = NewState<std::shared_ptr<Texture>>();
  StartLoad(key, state, [state, key](std::string&& bytes) {
    try {
      state->result = std::shared_ptr<Texture>(Texture::DecodePng(bytes));
    } catch (const FormatError& e) {
      // Rethrown with the key, since the decoder's message alone does not say which asset was bad.
      throw FormatError("asset '" + key + "' is not a picture: " + e.what());
    }
    state->Succeed();
  });
  return AsyncOperationHandle<std::shared_ptr<Texture>>(state);
}

void AssetService::StartLoadRead(const std::string& key, const std::shared_ptr<AsyncOperationState>& state,
                                 std::function<void(const std::string&, std::string&&, const BundleReader&)> deliver) {
  StartLoadEntry(key, state, [deliver = std::move(deliver)](const ZipBundle& bundle, const std::string& entryName,
                                                            std::string&& bytes) {
    // The reader borrows the bundle, which is destroyed when the job's callback returns: deliver
    // may use it during the call but must not keep it.
    deliver(entryName, std::move(bytes), [&bundle](const std::string& name) { return bundle.Read(name); });
  });
}

void AssetService::Pump() {
  // Routines resumed by finished operations start more operations; those that finish at once
  // (sizes, downloads of bundles already fetched) are delivered in further rounds of this same
  // phase, within a time budget that keeps the frame short.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(CHAIN_BUDGET_SECONDS);
  // At least one round runs whatever the budget. The time is checked only between rounds, so a
  // single long round can overrun it. The loop also ends once no waiting routine was resumed.
  for (;;) {
    PumpOnce();
    if (std::chrono::steady_clock::now() >= deadline) break;
    if (Engine::Current().ResumeFinishedOperationWaits() == 0) break;
  }
}

// One round, in a fixed order: transfers, then the jobs that depend on them, then delivery, so
// that a result decided here is delivered in the same round.
void AssetService::PumpOnce() {
  downloader_.Pump();
  // Iterates over a copy because advancing a job can start operations that append to jobs_. New
  // jobs wait for the next round, and the shared pointers keep entries alive meanwhile.
  const std::vector<std::shared_ptr<JobEntry>> jobs = jobs_;
  for (const auto& entry : jobs) {
    if (entry->finished) continue;
    // A released operation's job is marked finished by its canceller, even while this loop runs.
    try {
      if (entry->job->Advance()) entry->finished = true;
    } catch (const std::exception& e) {
      entry->finished = true;
      // Stops what the failed job still had running. It is marked finished first, so its canceller
      // will not cancel it again.
      entry->job->Cancel();
      entry->state->Fail(e.what());
    }
  }
  std::erase_if(jobs_, [](const std::shared_ptr<JobEntry>& entry) { return entry->finished; });
  // Slots freed by bundles finished in this phase go to the next ones at once.
  downloader_.Pump();
  queue_->Deliver();
}

// Gives a failure instead of a handle when the download cannot start; errors after that still
// arrive through the handle.
Result<AsyncOperationHandle<bool>> AssetService::DownloadDependenciesIfPossible(const std::vector<std::string>& keys) {
  auto state = NewState<bool>();
  try {
    RunDownload(state, keys, BundleDownloadJob::Purpose::Update);
  } catch (const std::exception& e) {
    return Failure{e.what()};
  }
  return AsyncOperationHandle<bool>(state);
}

std::size_t AssetService::MissingBundles(const CatalogInUse& catalog) const {
  std::size_t missing = 0;
  for (const BundleNeed& need : PlanBundles(catalog.locator->Bundles())) {
    // Missing package files are left out, since no download could supply them.
    if (!need.present && need.localPath.empty()) ++missing;
  }
  return missing;
}

// Deletes cached files whose hash no catalog in use names. When the budget runs out it stops where
// it is and returns the count so far; a later call can go on with the rest.
std::size_t AssetService::RemoveUnusedFiles(double budgetSeconds) {
  namespace fs = std::filesystem;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(budgetSeconds);
  std::unordered_set<std::string> used;
  // All catalogs are gathered before the first deletion, or a bundle named only by a later one
  // would be lost. This time counts against the budget too.
  for (const CatalogInUse& entry : Catalogs().Catalogs()) {
    for (const auto& bundle : entry.locator->Bundles()) used.insert(bundle->Data()->Hash);
  }
  std::size_t removed = 0;
  // Returns false only when time ran out. A folder that is absent or cannot be listed just ends
  // its sweep with true, so the next one still runs.
  const auto sweep = [&](const std::string& folder, const std::string& suffix, bool bundles) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      const std::string name = it->path().filename().string();
      // The length must fit exactly: for ".part" it is 64 + 5 = 69, so a ".part.range" name of 75
      // is left to its own sweep. Other files in the folder are not touched.
      if (name.size() != 64 + suffix.size() || name.compare(64, std::string::npos, suffix) != 0) continue;
      const std::string hash = name.substr(0, 64);
      if (!PathRules::IsSha256Hex(hash) || used.count(hash) != 0) continue;
      if (bundles) {
        cache_.ForgetHash(hash);
      } else if (::unlink(it->path().c_str()) != 0) {
        // A file that could not be deleted is not counted, and the sweep goes on.
        continue;
      }
      ++removed;
    }
    return true;
  };
  // A partial file's kept validator ("<hash>.part.range") goes with it.
  if (sweep(cache_.PartialFolder(), ".part", false) && sweep(cache_.PartialFolder(), ".part.range", false)) {
    // Finished bundles come last, and only if both sweeps of partial files ended in time.
    sweep(cache_.BundleFolder(), "", true);
  }
  if (removed > 0) Log::Info("content cache: removed " + std::to_string(removed) + " files no catalog names");
  return removed;
}
