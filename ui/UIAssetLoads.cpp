/*
 * Gives the asset service the callbacks that turn an asset's bytes into an atlas or a template. A
 * template's callback reads each atlas it names from the bundle, and both loaders build atlases
 * through ReadAtlas, which fetches the pictures. An entry the bundle does not have throws
 * FormatError.
 */
#include "ui/UIAssetLoads.h"

#include <optional>
#include <string_view>

#include "platform/assets/AssetService.h"
#include "platform/assets/EntryPath.h"
#include "platform/core/Engine.h"
#include "platform/core/Errors.h"

namespace {

AssetService& Service() { return Engine::Current().Service<AssetService>(); }

std::shared_ptr<SpriteAtlas> ReadAtlas(const AssetService::BundleReader& bundle, const std::string& entryName,
                                       std::string_view document, const std::string& name) {
  return std::shared_ptr<SpriteAtlas>(SpriteAtlas::FromJson(document, name, [&](const std::string& path) {
    const std::string picture = EntryPath::Resolve(entryName, path);
    std::optional<std::string> bytes = bundle(picture);
    if (!bytes) throw FormatError("the bundle has no entry '" + picture + "'");
    // Without the move the text inside the optional would be copied.
    return std::move(*bytes);
  }));
}

}  // namespace

AsyncOperationHandle<std::shared_ptr<SpriteAtlas>> UIAssetLoads::LoadSpriteAtlasAsync(const std::string& key) {
  // The key is captured by value, so the callback does not depend on the caller's string still
  // existing.
  return Service().LoadWith<std::shared_ptr<SpriteAtlas>>(
      key, [key](const std::string& entryName, std::string&& bytes, const AssetService::BundleReader& bundle) {
        return ReadAtlas(bundle, entryName, bytes, key);
      });
}

AsyncOperationHandle<std::shared_ptr<SceneTemplate>> UIAssetLoads::LoadTemplateAsync(const std::string& key) {
  return Service().LoadWith<std::shared_ptr<SceneTemplate>>(
      key, [key](const std::string& entryName, std::string&& bytes, const AssetService::BundleReader& bundle) {
        return SceneTemplate::FromJson(bytes, key, [&](const std::string& path) {
          const std::string atlasEntry = EntryPath::Resolve(entryName, path);
          std::optional<std::string> document = bundle(atlasEntry);
          if (!document) throw FormatError("the bundle has no entry '" + atlasEntry + "'");
          // The atlas's entry serves as its name and as the base for its picture paths, which
          // therefore do not depend on where the template is.
          return ReadAtlas(bundle, atlasEntry, *document, atlasEntry);
        });
      });
}
