// The log switch for script code.
#include "device/COutLogManager.h"
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"

namespace {
COutLogManager* Instance() { return COutLogManager::Instance(); }
}  // namespace

void BindCOutLogManager() {
  ScriptBinding<COutLogManager>()
      .Summary("posts error lines to the log collector while the log switch is on")
      .StaticProperty<&Instance>("Instance")
      .Doc("the log manager, made on first read as an object that survives scene switches")
      .StaticProperty<&COutLogManager::url>("url")
      .Doc("the log collector's address; empty (nothing is posted) unless an http or https address is set")
      .Method<&COutLogManager::RegLogEvent>("RegLogEvent")
      .Doc("subscribes to the log when the log switch is on; never twice");
}
