// SpriteAtlas: named sprites over one texture, and its load operation.
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/adapters/UiValueArgs.h"
#include "script/bindings/AssetLoads.h"
#include "script/bindings/Bindings.h"

namespace {
std::string NameOf(const SpriteAtlas& a) { return a.name(); }
// The vector is built for the caller, but its elements are bare pointers: holding the list doesn't
// keep the sprites alive.
std::vector<Sprite*> Sprites(const SpriteAtlas& a) { return a.GetSprites(); }

bool IsDone(const SpriteAtlasLoad& op) { return op.IsDone(); }
bool IsValid(const SpriteAtlasLoad& op) { return op.IsValid(); }
AsyncOperationStatus Status(const SpriteAtlasLoad& op) { return op.Status(); }
std::string FailureText(const SpriteAtlasLoad& op) { return op.OperationException(); }
// get() passes on the pointer without a share in ownership, so the atlas may go once the operation
// is released. Before success the shared_ptr is empty and the script reads nil.
SpriteAtlas* LoadedObject(const SpriteAtlasLoad& op) { return op.Result().get(); }
// Takes the operation by non-const reference, unlike the getters above, because it changes the
// operation's state.
void Release(SpriteAtlasLoad& op) { op.Release(); }
}  // namespace

void BindSpriteAtlas() {
  // GetSprite gives nil for an unknown name, so a script should test the result before using it.
  ScriptBinding<SpriteAtlas>()
      .Summary("named sprites over one texture (load one with Assets.LoadSpriteAtlasAsync)")
      .Property<&NameOf>("name")
      .Doc("the atlas's name")
      .Property<&SpriteAtlas::spriteCount>("spriteCount")
      .Doc("the number of sprites in the atlas")
      .Method<&SpriteAtlas::GetSprite>("GetSprite")
      .Doc("the sprite named `spriteName`, or nil", {"spriteName"})
      .Method<&Sprites>("GetSprites")
      .Doc("every sprite of the atlas");
  // Status alone tells success from failure: IsDone is true after both, and Result is nil both
  // while the load runs and after it fails.
  ScriptBinding<SpriteAtlasLoad>()
      .Summary("a sprite atlas load; yield it from a routine to wait; the atlas lives while the operation does")
      .Method<&IsDone>("IsDone")
      .Doc("whether the load has finished, loaded or failed")
      .Property<&IsValid>("IsValid")
      .Doc("whether the operation is still alive (not released)")
      .Property<&Status>("Status")
      .Doc("None while the load runs, then Succeeded or Failed")
      .Property<&FailureText>("OperationException")
      .Doc("the text of the failure; empty unless the load failed")
      .Property<&LoadedObject>("Result")
      .Doc("the loaded atlas; nil unless the load succeeded (and after Release)")
      .Method<&Release>("Release")
      .Doc("cancels the load if still in flight and drops its callbacks and result; idempotent");
}
