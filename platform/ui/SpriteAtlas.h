#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Texture.h"
#include "platform/ui/Sprite.h"

// Named sprites over one texture. The atlas owns its texture and its sprites; images hold weak
// handles, so they lose their sprite when the atlas goes.
class SpriteAtlas : public Object {
  SHELL_OBJECT_TYPE(SpriteAtlas)

 public:
  // Supplies the bytes of a picture named by the atlas document (a path relative to the document).
  using PictureReader = std::function<std::string(const std::string& path)>;

  SpriteAtlas(std::string name, std::shared_ptr<Texture> texture);

  // Reads the atlas document (docs/templates.md): FormatError naming the atlas and what is wrong
  // (bad JSON, a missing picture, a sprite outside its texture, two sprites of one name).
  static std::unique_ptr<SpriteAtlas> FromJson(std::string_view document, const std::string& name,
                                               const PictureReader& readPicture);

  // Adds a sprite over the atlas texture; ArgumentOutOfRangeError for a bad rect (Sprite::Create)
  // or std::invalid_argument for an empty or repeated name.
  Sprite& Add(const std::string& spriteName, Rect rect, Vector2 pivot = {0.5f, 0.5f}, Vector4 border = {});

  const std::string& name() const { return name_; }
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  int spriteCount() const { return static_cast<int>(sprites_.size()); }
  // The sprite of that name, or nullptr.
  Sprite* GetSprite(const std::string& spriteName) const;
  // In the order they were added (the document's order).
  std::vector<Sprite*> GetSprites() const;

 private:
  std::string name_;
  std::shared_ptr<Texture> texture_;
  std::vector<std::unique_ptr<Sprite>> sprites_;
};
