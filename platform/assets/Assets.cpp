/*
 * Forwards each call to the asset service of the engine that is current at that moment, and holds
 * no state of its own. Callers get the service's handles unchanged, so its rules on phases and
 * release apply to them. LocalContentFolder and LoadTextResource do not go through the Service()
 * lookup.
 */
#include "platform/assets/Assets.h"

#include "platform/assets/AssetService.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/core/Engine.h"
#include "platform/core/Texture.h"

namespace {

// Looked up on every call and not kept: the service is destroyed with its engine, so a stored
// reference would dangle once that engine is gone.
AssetService& Service() { return Engine::Current().Service<AssetService>(); }

}  // namespace

AsyncOperationHandle<bool> Assets::InitializeAsync() { return Service().Initialize(); }

AsyncOperationHandle<std::vector<std::string>> Assets::CheckForCatalogUpdates() { return Service().CheckForCatalogUpdates(); }

AsyncOperationHandle<std::vector<std::shared_ptr<ResourceLocator>>> Assets::UpdateCatalogs(
    const std::vector<std::string>& catalogIds) {
  return Service().UpdateCatalogs(catalogIds);
}

AsyncOperationHandle<std::int64_t> Assets::GetDownloadSizeAsync(const std::string& key) {
  // The braces make a list of one, as the service sizes downloads by list only.
  return Service().GetDownloadSize({key});
}

AsyncOperationHandle<std::int64_t> Assets::GetDownloadSizeAsync(const std::vector<std::string>& keys) {
  return Service().GetDownloadSize(keys);
}

AsyncOperationHandle<bool> Assets::DownloadDependenciesAsync(const std::string& key) {
  // Passes the bare key and not a list of one: the service has a separate overload for a single
  // key, whose handling of failed bundles differs.
  return Service().DownloadDependencies(key);
}

AsyncOperationHandle<bool> Assets::DownloadDependenciesAsync(const std::vector<std::string>& keys) {
  return Service().DownloadDependencies(keys);
}

Result<AsyncOperationHandle<bool>> Assets::DownloadDependenciesIfPossible(const std::vector<std::string>& keys) {
  return Service().DownloadDependenciesIfPossible(keys);
}

std::size_t Assets::RemoveUnusedFiles(double budgetSeconds) { return Service().RemoveUnusedFiles(budgetSeconds); }

AsyncOperationHandle<Bytes> Assets::LoadBytesAsync(const std::string& key) { return Service().LoadBytes(key); }

AsyncOperationHandle<std::string> Assets::LoadTextAsync(const std::string& key) { return Service().LoadText(key); }

AsyncOperationHandle<std::shared_ptr<Texture>> Assets::LoadTextureAsync(const std::string& key) {
  return Service().LoadTexture(key);
}

void Assets::SetInternalIdTransformFunc(std::function<std::string(const ResourceLocation&)> hook) {
  Service().SetInternalIdTransformFunc(std::move(hook));
}

std::string Assets::LocalContentFolder() { return AssetService::LocalContentFolder(); }

// Reads the file during the call and returns the text itself, with no operation handle to wait on.
std::optional<std::string> Assets::LoadTextResource(const std::string& name) { return BuiltinResources::LoadText(name); }
