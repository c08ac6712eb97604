// The log switch for script code.
#include "device/COutLogManager.h"
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"

namespace {
COutLogManager* Instance() { return COutLogManager::Instance(); }
}  // namespace

void BindCOutLogManager() {
  // Instance and url are read from the class table, while RegLogEvent is called on an object, such
  // as the one that Instance returns.
  ScriptBinding<COutLogManager>()
      .Summary("posts error lines to the log collector while the log switch is on")
      .StaticProperty<&Instance>("Instance")
      .StaticProperty<&COutLogManager::url>("url")
      .Method<&COutLogManager::RegLogEvent>("RegLogEvent");
}
