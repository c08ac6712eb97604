// TextureLoad: a picture load operation, and its completion callback.
#include <functional>

#include "platform/script/Bind.h"
#include "platform/script/Delegates.h"
#include "script/bindings/AssetLoads.h"
#include "script/bindings/Bindings.h"

namespace {
bool IsDone(const TextureLoad& op) { return op.IsDone(); }
bool IsValid(const TextureLoad& op) { return op.IsValid(); }
AsyncOperationStatus Status(const TextureLoad& op) { return op.Status(); }
std::string FailureText(const TextureLoad& op) { return op.OperationException(); }
Texture* LoadedObject(const TextureLoad& op) { return op.Result().get(); }
int Width(const TextureLoad& op) { return op.Result() ? op.Result()->width() : 0; }
int Height(const TextureLoad& op) { return op.Result() ? op.Result()->height() : 0; }
void Release(TextureLoad& op) { op.Release(); }
// The script function is called with the operation in the Completions phase once it is done.
void Completed(const TextureLoad& op, std::function<void(TextureLoad)> callback) {
  op.Completed([callback = std::move(callback)](const TextureLoad& done) { callback(done); });
}
}  // namespace

void BindTextureLoad() {
  ScriptBinding<TextureLoad>()
      .Summary("a picture load (Assets.LoadTextureAsync); yield it from a routine or pass Completed a callback")
      .Method<&IsDone>("IsDone")
      .Property<&IsValid>("IsValid")
      .Property<&Status>("Status")
      .Property<&FailureText>("OperationException")
      .Property<&LoadedObject>("Result")
      .Property<&Width>("width")
      .Property<&Height>("height")
      .Method<&Completed>("Completed")
      .Method<&Release>("Release");
}
