// AsyncResult: what a completion callback learns about the finished call.
#include "platform/script/Bind.h"
#include "platform/script/Delegates.h"
#include "script/bindings/Bindings.h"

namespace {
// Lets a completion callback read the result of an asynchronous call. The three fields are plain
// data members, so small getter functions wrap them for the binding. No setters are given, which
// makes the properties read-only for script code.
bool IsCompleted(const AsyncResult& r) { return r.IsCompleted; }
bool CompletedSynchronously(const AsyncResult& r) { return r.CompletedSynchronously; }
Value AsyncState(const AsyncResult& r) { return r.AsyncState; }
}  // namespace

void BindAsyncResult() {
  ScriptBinding<AsyncResult>()
      .Summary("the state of a finished asynchronous call, as its completion callback receives it")
      .Property<&IsCompleted>("IsCompleted")
      .Doc("whether the call has finished")
      .Property<&CompletedSynchronously>("CompletedSynchronously")
      .Doc("whether the call finished within the call that started it")
      .Property<&AsyncState>("AsyncState")
      .Doc("what the caller handed in when it started the call");
}
