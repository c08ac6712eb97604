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
SceneObject* InstantiateRoot(const SceneTemplate& t) { return t.Instantiate(nullptr); }
SceneObject* InstantiateUnder(const SceneTemplate& t, Transform* parent) { return t.Instantiate(parent); }

bool IsDone(const TemplateLoad& op) { return op.IsDone(); }
bool IsValid(const TemplateLoad& op) { return op.IsValid(); }
AsyncOperationStatus Status(const TemplateLoad& op) { return op.Status(); }
std::string FailureText(const TemplateLoad& op) { return op.OperationException(); }
SceneTemplate* LoadedObject(const TemplateLoad& op) { return op.Result().get(); }
void Release(TemplateLoad& op) { op.Release(); }
// The copy straight from the operation, which keeps the template (and its atlases) alive.
SceneObject* OpInstantiate(const TemplateLoad& op, Transform* parent) {
  const std::shared_ptr<SceneTemplate>& t = op.Result();
  if (!t) throw NullReferenceError("TemplateLoad:Instantiate: the template is not loaded (" + FailureText(op) + ")");
  return t->Instantiate(parent);
}

SpriteAtlasLoad LoadAtlas(const std::string& key) { return UIAssetLoads::LoadSpriteAtlasAsync(key); }
TemplateLoad LoadTemplate(const std::string& key) { return UIAssetLoads::LoadTemplateAsync(key); }
TextureLoad LoadTexture(const std::string& key) { return Assets::LoadTextureAsync(key); }
}  // namespace

void BindSceneTemplate() {
  ScriptEnum<AsyncOperationStatus>("AsyncOperationStatus")
      .Value("None", AsyncOperationStatus::None)
      .Value("Succeeded", AsyncOperationStatus::Succeeded)
      .Value("Failed", AsyncOperationStatus::Failed);
  ScriptBinding<SceneTemplate>()
      .Summary("a designer-made subtree; Instantiate builds a copy (load one with Assets.LoadTemplateAsync)")
      .Property<&NameOf>("name")
      .Method<&InstantiateRoot>("Instantiate")
      .Method<&InstantiateUnder>("Instantiate");
  ScriptBinding<TemplateLoad>()
      .Summary("a template load; yield it from a routine to wait; the template lives while the operation does")
      .Method<&IsDone>("IsDone")
      .Property<&IsValid>("IsValid")
      .Property<&Status>("Status")
      .Property<&FailureText>("OperationException")
      .Property<&LoadedObject>("Result")
      .Method<&OpInstantiate>("Instantiate")
      .Method<&Release>("Release");
  ScriptBinding<Assets>("Assets")
      .Summary("loads of designer content by key")
      .Static<&LoadAtlas>("LoadSpriteAtlasAsync")
      .Static<&LoadTemplate>("LoadTemplateAsync")
      .Static<&LoadTexture>("LoadTextureAsync");
}
