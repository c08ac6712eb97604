#include "script/adapters/InheritanceAdapters.h"

#include "platform/script/ScriptDomain.h"
#include "script/adapters/EventTriggerAdapter.h"
#include "script/adapters/IComparerAdapter.h"
#include "script/adapters/ImageAdapter.h"

void RegisterInheritanceAdapters(ScriptDomain& domain) {
  // The script component adapter and the stepped-routine adapter come with the VM (ScriptComponent,
  // ScriptRoutine); the others are registered here in order.
  (void)domain.RegisterAdapter(std::make_shared<ImageAdapter>());
  (void)domain.RegisterAdapter(std::make_shared<EventTriggerAdapter>());
  (void)domain.RegisterAdapter(std::make_shared<IComparerAdapter>());
}
