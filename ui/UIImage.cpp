/*
 * Keeps sprite, name and opacity in step. A new atlas and enabling both lead to RefreshAtlasInfo,
 * which clears the sprite and sends the stored name through SetSpriteName, where the lookup and
 * the fading happen.
 */
#include "ui/UIImage.h"

#include "platform/core/TypeRegistry.h"

const TypeInfo& UIImage::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<UIImage, Image>("UIImage")
                                    .Field("m_SpriteAtlas", &UIImage::m_SpriteAtlas)
                                    .Field("_spriteName", &UIImage::_spriteName)
                                    .Method("SpriteName", &UIImage::SpriteName)
                                    .Method("SetSpriteName", &UIImage::SetSpriteName)
                                    .Method("RefreshAtlasInfo", &UIImage::RefreshAtlasInfo)
                                    .Done();
  return type;
}

void UIImage::SetmSpriteAtlas(Handle<SpriteAtlas> atlas) {
  if (atlas == m_SpriteAtlas) return;
  m_SpriteAtlas = std::move(atlas);
  RefreshAtlasInfo();
}

void UIImage::SetSpriteName(const std::string& value) {
  // The same name is looked up again as long as no sprite is set, so an atlas that arrives late
  // can still supply it.
  if (value == _spriteName && sprite()) return;
  const SpriteAtlas* atlas = m_SpriteAtlas.get();
  SetSprite(Handle<Sprite>(atlas ? atlas->GetSprite(value) : nullptr));
  if (IsEnabled()) {
    Color c = color();
    // Zero marks the opacity as not yet remembered.
    if (alpha == 0) alpha = c.a;
    const bool shown = static_cast<bool>(sprite());
    const bool same = c.a == alpha;
    // With an own opacity of 0.5, a failed lookup finds shown false and same true and sets 0; a
    // later success finds true and false and restores 0.5. Equal flags mean the colour is already
    // right.
    if (shown != same) {
      c.a = shown ? alpha : 0;
      SetColor(c);
    }
  }
  _spriteName = value;
}

void UIImage::RefreshAtlasInfo() {
  SetSprite(nullptr);
  const SpriteAtlas* atlas = m_SpriteAtlas.get();
  if (_spriteName.empty() && atlas != nullptr && atlas->spriteCount() > 0) {
    Sprite* first = atlas->GetSprites().front();
    SetSprite(Handle<Sprite>(first));
    const Texture* texture = first->texture().get();
    _spriteName = texture ? texture->name() : std::string();
  }
  if (!_spriteName.empty()) {
    const std::string remembered = _spriteName;
    // Emptied so that SetSpriteName does not return early when the branch above has just set a
    // sprite. The copy is needed because the name would be lost here.
    _spriteName.clear();
    SetSpriteName(remembered);
  }
}

void UIImage::Enabled() {
  Image::Enabled();
  SetUseSpriteMesh(false);
  RefreshAtlasInfo();
}
