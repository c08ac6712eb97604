#include "platform/core/Log.h"
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"

void BindLog() {
  ScriptBinding<Log>("Log")
      .Summary("the engine log")
      .Static<&Log::Info>("Info")
      .Doc("writes `text` to the log at info level", {"text"})
      .Static<&Log::Warning>("Warning")
      .Doc("writes `text` to the log at warning level", {"text"})
      .Static<&Log::Error>("Error")
      .Doc("writes `text` to the log at error level", {"text"});
}
