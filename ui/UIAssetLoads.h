#pragma once
// The UI's designer content loaded by key through the asset service: the service finds the asset
// and its bundle, the readers here make the atlas or the template from them (docs/templates.md).
// Operations as Assets gives them: reported in a later Completions phase, failures with the text.
#include <memory>
#include <string>

#include "platform/assets/AsyncOperationHandle.h"
#include "platform/ui/SceneTemplate.h"
#include "platform/ui/SpriteAtlas.h"

class UIAssetLoads {
 public:
  UIAssetLoads() = delete;

  // A sprite atlas document and its picture, read from the same bundle.
  static AsyncOperationHandle<std::shared_ptr<SpriteAtlas>> LoadSpriteAtlasAsync(const std::string& key);
  // A scene-object template and the atlases it names, read from the same bundle.
  static AsyncOperationHandle<std::shared_ptr<SceneTemplate>> LoadTemplateAsync(const std::string& key);
};
