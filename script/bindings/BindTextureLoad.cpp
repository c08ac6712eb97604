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
// The pointer carries no ownership; the operation's shared_ptr is what holds the texture, so a
// script should keep the operation while it uses the picture.
Texture* LoadedObject(const TextureLoad& op) { return op.Result().get(); }
// Result is tested before it is dereferenced, so the size can be read at any time: for a picture
// 640 pixels wide this gives 0 while the load runs and 640 once it has succeeded.
int Width(const TextureLoad& op) { return op.Result() ? op.Result()->width() : 0; }
int Height(const TextureLoad& op) { return op.Result() ? op.Result()->height() : 0; }
void Release(TextureLoad& op) { op.Release(); }
// The script function is called with the operation in the Completions phase once it is done.
void Completed(const TextureLoad& op, std::function<void(TextureLoad)> callback) {
  // The callback is moved into the lambda, which then owns it until the operation drops its
  // callbacks. The script function takes its TextureLoad by value, so it receives a copy of the
  // operation and not a reference that ends with the call.
  op.Completed([callback = std::move(callback)](const TextureLoad& done) { callback(done); });
}
}  // namespace

void BindTextureLoad() {
  // Completed makes no promise of success: it also runs after a failed load, so the callback has
  // to look at Status or Result before using the texture.
  ScriptBinding<TextureLoad>()
      .Summary("a picture load (Assets.LoadTextureAsync); yield it from a routine or pass Completed a callback")
      .Method<&IsDone>("IsDone")
      .Doc("whether the load has finished, successfully or not")
      .Property<&IsValid>("IsValid")
      .Doc("whether the handle names an operation that has not been released")
      .Property<&Status>("Status")
      .Doc("the load's status: none while running, then succeeded or failed")
      .Property<&FailureText>("OperationException")
      .Doc("the failure text; empty unless the load failed")
      .Property<&LoadedObject>("Result")
      .Doc("the loaded texture; nil until the load succeeds")
      .Property<&Width>("width")
      .Doc("the loaded texture's width in pixels; 0 without one")
      .Property<&Height>("height")
      .Doc("the loaded texture's height in pixels; 0 without one")
      .Method<&Completed>("Completed")
      .Doc("calls `callback` with the operation in a completions phase once the load is done", {"callback"})
      .Method<&Release>("Release")
      .Doc("cancels the load if it is still running and drops its callbacks and texture; idempotent");
}
