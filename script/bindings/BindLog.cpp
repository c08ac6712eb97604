/*
 * Gives script code the engine log's three levels as static functions of Log.
 */
#include "platform/core/Log.h"
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"

void BindLog() {
  ScriptBinding<Log>("Log")
      .Summary("the engine log")
      .Static<&Log::Info>("Info")
      .Static<&Log::Warning>("Warning")
      .Static<&Log::Error>("Error");
}
