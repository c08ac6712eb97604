#pragma once
// The asset service as the shell calls it: static functions over the current engine's
// AssetService (std::logic_error when no engine runs). See AssetService for the behaviour.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/AsyncOperationHandle.h"
#include "platform/assets/ResourceLocation.h"
#include "platform/assets/ResourceLocator.h"
#include "platform/core/Result.h"
#include "platform/core/Value.h"

class Texture;

class Assets {
 public:
  Assets() = delete;

  static AsyncOperationHandle<bool> InitializeAsync();
  static AsyncOperationHandle<std::vector<std::string>> CheckForCatalogUpdates();
  static AsyncOperationHandle<std::vector<std::shared_ptr<ResourceLocator>>> UpdateCatalogs(
      const std::vector<std::string>& catalogIds);
  static AsyncOperationHandle<std::int64_t> GetDownloadSizeAsync(const std::string& key);
  static AsyncOperationHandle<std::int64_t> GetDownloadSizeAsync(const std::vector<std::string>& keys);
  static AsyncOperationHandle<bool> DownloadDependenciesAsync(const std::string& key);
  // The whole update: every bundle the keys need, fetched ahead across keys.
  static AsyncOperationHandle<bool> DownloadDependenciesAsync(const std::vector<std::string>& keys);
  // The whole update, started only when the keys' bundles can be downloaded now; the failure says
  // why not (disk space, sizes), and nothing starts.
  static Result<AsyncOperationHandle<bool>> DownloadDependenciesIfPossible(const std::vector<std::string>& keys);
  // Housekeeping after an update: partial files and bundles no catalog names, within a time budget.
  static std::size_t RemoveUnusedFiles(double budgetSeconds);
  static AsyncOperationHandle<Bytes> LoadBytesAsync(const std::string& key);
  static AsyncOperationHandle<std::string> LoadTextAsync(const std::string& key);
  static AsyncOperationHandle<std::shared_ptr<Texture>> LoadTextureAsync(const std::string& key);
  static void SetInternalIdTransformFunc(std::function<std::string(const ResourceLocation&)> hook);
  // <package>/content: the package's own catalog and its "Bundles" folder.
  static std::string LocalContentFolder();
  // The text of <package>/<name>; nullopt when absent; std::invalid_argument for a name that is
  // not one plain file name.
  static std::optional<std::string> LoadTextResource(const std::string& name);
};
