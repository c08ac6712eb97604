// Sprite: a read-only region of a texture.
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/adapters/UiValueArgs.h"
#include "script/bindings/Bindings.h"
#include "platform/ui/Sprite.h"

namespace {
// These adapters take the sprite as const and return their results by value, so changing a
// returned Rect or Vector2 leaves the sprite as it was.
std::string NameOf(const Sprite& s) { return s.name(); }
Rect RectOf(const Sprite& s) { return s.rect(); }
Vector2 PivotOf(const Sprite& s) { return s.pivot(); }
Rect UvRectOf(const Sprite& s) { return s.UvRect(); }
float AlphaAt(const Sprite& s, Vector2 at) { return s.AlphaAt(at); }
}  // namespace

void BindSprite() {
  // No property has a setter, which keeps the promise in the summary that a sprite is immutable.
  ScriptBinding<Sprite>()
      .Summary("a region of a texture drawn by an Image; immutable")
      .Property<&NameOf>("name")
      .Property<&RectOf>("rect")
      .Property<&PivotOf>("pivot")
      .Property<&UvRectOf>("uvRect")
      .Method<&AlphaAt>("AlphaAt");
}
