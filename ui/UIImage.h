#pragma once
#include <string>

#include "platform/core/Handle.h"
#include "platform/ui/Image.h"
#include "platform/ui/SpriteAtlas.h"

// An image that takes its sprite by name from a sprite atlas. While no sprite is found it is
// fully transparent; once one is found it gets back its own opacity (remembered the first time a
// name is set while enabled).
class UIImage : public Image {
  SHELL_OBJECT_TYPE(UIImage)

 public:
  const Handle<SpriteAtlas>& mSpriteAtlas() const { return m_SpriteAtlas; }
  // A different atlas is stored and the sprite looked up again; the same atlas changes nothing.
  void SetmSpriteAtlas(Handle<SpriteAtlas> atlas);
  const std::string& SpriteName() const { return _spriteName; }
  void SetSpriteName(const std::string& value);
  void RefreshAtlasInfo();

  // Drawn as a plain quad, with the sprite looked up again.
  void Enabled() override;

 private:
  Handle<SpriteAtlas> m_SpriteAtlas;
  std::string _spriteName;
  float alpha = 0;
};
