// SceneTemplate: a designer-made subtree, its copies, and its load operation; the asset loads of
// templates and atlases.
#include "platform/assets/Assets.h"
#include "platform/core/Transform.h"
#include "platform/script/Bind.h"
#include "script/bindings/AssetLoads.h"
#include "script/bindings/Bindings.h"
#include "ui/UIAssetLoads.h"

namespace {
std::string NameOf(const SceneTemplate& t) { return t.name(); }
// The null parent stands for the scene root; a separate function lets scripts leave the argument
// out.
SceneObject* InstantiateRoot(const SceneTemplate& t) { return t.Instantiate(nullptr); }
SceneObject* InstantiateUnder(const SceneTemplate& t, Transform* parent) { return t.Instantiate(parent); }

bool IsDone(const TemplateLoad& op) { return op.IsDone(); }
bool IsValid(const TemplateLoad& op) { return op.IsValid(); }
AsyncOperationStatus Status(const TemplateLoad& op) { return op.Status(); }
std::string FailureText(const TemplateLoad& op) { return op.OperationException(); }
// Hands out a bare pointer taken from the operation's shared_ptr, so the script gets no share in
// ownership and has to keep the operation for as long as it uses the template. An empty result
// becomes null, which a script sees as nil.
SceneTemplate* LoadedObject(const TemplateLoad& op) { return op.Result().get(); }
void Release(TemplateLoad& op) { op.Release(); }
// The copy straight from the operation, which keeps the template (and its atlases) alive.
SceneObject* OpInstantiate(const TemplateLoad& op, Transform* parent) {
  // Bound by reference, so no extra owner is made; the operation's own share keeps the template
  // alive during the copy.
  const std::shared_ptr<SceneTemplate>& t = op.Result();
  // One test covers a load that is running, failed or released. The failure text is empty unless
  // the load failed, so for a running load the message ends in "not loaded ()".
  if (!t) throw NullReferenceError("TemplateLoad:Instantiate: the template is not loaded (" + FailureText(op) + ")");
  return t->Instantiate(parent);
}

// Atlases and templates are loaded through UIAssetLoads and textures through Assets, but scripts
// find all three functions under the one name Assets.
SpriteAtlasLoad LoadAtlas(const std::string& key) { return UIAssetLoads::LoadSpriteAtlasAsync(key); }
TemplateLoad LoadTemplate(const std::string& key) { return UIAssetLoads::LoadTemplateAsync(key); }
TextureLoad LoadTexture(const std::string& key) { return Assets::LoadTextureAsync(key); }
}  // namespace

void BindSceneTemplate() {
  // The Status properties of the atlas and texture loads return this same enum, and their bind
  // functions don't register it again.
  ScriptEnum<AsyncOperationStatus>("AsyncOperationStatus")
      .Value("None", AsyncOperationStatus::None)
      .Value("Succeeded", AsyncOperationStatus::Succeeded)
      .Value("Failed", AsyncOperationStatus::Failed);
  ScriptBinding<SceneTemplate>()
      .Summary("a designer-made subtree; Instantiate builds a copy (load one with Assets.LoadTemplateAsync)")
      .Property<&NameOf>("name")
      .Doc("the template's name")
      .Method<&InstantiateRoot>("Instantiate")
      .Doc("builds a copy of the subtree at the scene root and activates it")
      .Method<&InstantiateUnder>("Instantiate")
      .Doc("builds a copy of the subtree under `parent` and activates it", {"parent"});
  // IsDone is bound as a method and IsValid and Status as properties, so a script calls the first
  // and reads the others as fields. Result gives nil for a template that isn't loaded, whereas
  // Instantiate throws.
  ScriptBinding<TemplateLoad>()
      .Summary("a template load; yield it from a routine to wait; the template lives while the operation does")
      .Method<&IsDone>("IsDone")
      .Doc("whether the load has finished, loaded or failed")
      .Property<&IsValid>("IsValid")
      .Doc("whether the operation is still alive (not released)")
      .Property<&Status>("Status")
      .Doc("None while the load runs, then Succeeded or Failed")
      .Property<&FailureText>("OperationException")
      .Doc("the text of the failure; empty unless the load failed")
      .Property<&LoadedObject>("Result")
      .Doc("the loaded template; nil unless the load succeeded (and after Release)")
      .Method<&OpInstantiate>("Instantiate")
      .Doc("builds a copy of the loaded template under `parent`; NullReferenceError if not loaded", {"parent"})
      .Method<&Release>("Release")
      .Doc("cancels the load if still in flight and drops its callbacks and result; idempotent");
  // Only static entries are registered, so scripts call these on the name Assets itself and need
  // no instance.
  ScriptBinding<Assets>("Assets")
      .Summary("loads of designer content by key")
      .Static<&LoadAtlas>("LoadSpriteAtlasAsync")
      .Doc("starts loading the sprite atlas `key` and its picture from their bundle", {"key"})
      .Static<&LoadTemplate>("LoadTemplateAsync")
      .Doc("starts loading the template `key` and the atlases it names from their bundle", {"key"})
      .Static<&LoadTexture>("LoadTextureAsync")
      .Doc("starts loading the texture `key`", {"key"});
}
