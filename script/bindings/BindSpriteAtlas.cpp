// SpriteAtlas: named sprites over one texture, and its load operation.
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/adapters/UiValueArgs.h"
#include "script/bindings/AssetLoads.h"
#include "script/bindings/Bindings.h"

namespace {
std::string NameOf(const SpriteAtlas& a) { return a.name(); }
std::vector<Sprite*> Sprites(const SpriteAtlas& a) { return a.GetSprites(); }

bool IsDone(const SpriteAtlasLoad& op) { return op.IsDone(); }
bool IsValid(const SpriteAtlasLoad& op) { return op.IsValid(); }
AsyncOperationStatus Status(const SpriteAtlasLoad& op) { return op.Status(); }
std::string FailureText(const SpriteAtlasLoad& op) { return op.OperationException(); }
SpriteAtlas* LoadedObject(const SpriteAtlasLoad& op) { return op.Result().get(); }
void Release(SpriteAtlasLoad& op) { op.Release(); }
}  // namespace

void BindSpriteAtlas() {
  ScriptBinding<SpriteAtlas>()
      .Summary("named sprites over one texture (load one with Assets.LoadSpriteAtlasAsync)")
      .Property<&NameOf>("name")
      .Property<&SpriteAtlas::spriteCount>("spriteCount")
      .Method<&SpriteAtlas::GetSprite>("GetSprite")
      .Method<&Sprites>("GetSprites");
  ScriptBinding<SpriteAtlasLoad>()
      .Summary("a sprite atlas load; yield it from a routine to wait; the atlas lives while the operation does")
      .Method<&IsDone>("IsDone")
      .Property<&IsValid>("IsValid")
      .Property<&Status>("Status")
      .Property<&FailureText>("OperationException")
      .Property<&LoadedObject>("Result")
      .Method<&Release>("Release");
}
