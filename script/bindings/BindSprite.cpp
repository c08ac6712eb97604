// Sprite: a read-only region of a texture.
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/adapters/UiValueArgs.h"
#include "script/bindings/Bindings.h"
#include "platform/ui/Sprite.h"

namespace {
std::string NameOf(const Sprite& s) { return s.name(); }
Rect RectOf(const Sprite& s) { return s.rect(); }
Vector2 PivotOf(const Sprite& s) { return s.pivot(); }
// Depends on the texture's size as well as the sprite: a region 64 pixels wide in a texture 256
// pixels wide has a uvRect 0.25 wide.
Rect UvRectOf(const Sprite& s) { return s.UvRect(); }
// `at` is relative to the sprite's rect, not the texture, so (0.5, 0.5) is the middle of the
// sprite whatever its size in pixels.
float AlphaAt(const Sprite& s, Vector2 at) { return s.AlphaAt(at); }
}  // namespace

// No property is given a setter, which keeps sprites read-only for scripts.
void BindSprite() {
  ScriptBinding<Sprite>()
      .Summary("a region of a texture drawn by an Image; immutable")
      .Property<&NameOf>("name")
      .Doc("the name a sprite atlas finds it by; empty for sprites made without one")
      .Property<&RectOf>("rect")
      .Doc("its region of the texture in pixels")
      .Property<&PivotOf>("pivot")
      .Doc("the pivot, normalised within rect: (0.5, 0.5) is the centre")
      .Property<&UvRectOf>("uvRect")
      .Doc("rect in texture coordinates (0..1); the unit square when the texture is gone")
      .Method<&AlphaAt>("AlphaAt")
      .Doc("alpha (0..1) at a normalised point of the rect; 1 when the texture is gone", {"normalized"});
}
