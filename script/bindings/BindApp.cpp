/*
 * Gives script code App.Quit(code), which hands the exit code to whichever engine is current when
 * it is called.
 */
#include "platform/core/Engine.h"
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"

namespace {
void Quit(int code) { Engine::Current().Quit(code); }
}  // namespace

void BindApp() {
  ScriptBinding<Engine>("App")
      .Summary("the running application")
      .Static<&Quit>("Quit")
      .Doc("ends the run after this frame; the process exits with `code`", {"code"});
}
