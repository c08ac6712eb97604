// UIImage: an image that takes its sprite by name from a sprite atlas.
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"
#include "ui/UIImage.h"

namespace {
// Unwraps the handle, so an atlas that was never set or has been destroyed reads as nil.
SpriteAtlas* AtlasOf(const UIImage& image) { return image.mSpriteAtlas().get(); }
// Wraps the pointer in a handle, so the image can tell later whether the atlas still exists.
void SetAtlasOf(UIImage& image, SpriteAtlas* atlas) { image.SetmSpriteAtlas(Handle<SpriteAtlas>(atlas)); }
std::string SpriteNameOf(const UIImage& image) { return image.SpriteName(); }
// Doesn't need the atlas to be set first: setting either one shows the sprite once both fit, and
// the image is transparent until then.
void SetSpriteNameOf(UIImage& image, const std::string& name) { image.SetSpriteName(name); }
}  // namespace

void BindUIImage() {
  ScriptBinding<UIImage>()
      .Summary("an image whose sprite is found by name in its atlas; transparent while none is found")
      .Property<&AtlasOf, &SetAtlasOf>("mSpriteAtlas")
      .Doc("the atlas the sprite is looked up in; setting it looks the sprite up again")
      .Property<&SpriteNameOf, &SetSpriteNameOf>("SpriteName")
      .Doc("the name of the sprite in the atlas; setting it shows that sprite (transparent if missing)")
      .Method<&UIImage::RefreshAtlasInfo>("RefreshAtlasInfo")
      .Doc("looks the sprite up in the atlas again; without a name, shows the atlas's first sprite");
}
