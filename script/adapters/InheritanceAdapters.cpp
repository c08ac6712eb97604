#include "script/adapters/InheritanceAdapters.h"

#include "platform/script/ScriptDomain.h"
#include "script/adapters/Adapt_IMessage.h"
#include "script/adapters/CollectionAdapters.h"
#include "script/adapters/ComparerAdapters.h"
#include "script/adapters/EventTriggerAdapter.h"
#include "script/adapters/ExceptionAdapter.h"
#include "script/adapters/IAsyncStateMachineAdapter.h"
#include "script/adapters/IComparerAdapter.h"
#include "script/adapters/ImageAdapter.h"

void RegisterInheritanceAdapters(ScriptDomain& domain) {
  // The script component adapter and the stepped-routine adapter come with the VM (ScriptComponent,
  // ScriptRoutine); the others are registered here in order.
  (void)domain.RegisterAdapter(std::make_shared<ImageAdapter>());
  (void)domain.RegisterAdapter(std::make_shared<EventTriggerAdapter>());
  (void)domain.RegisterAdapter(std::make_shared<IComparerAdapter>());
  (void)domain.RegisterAdapter(std::make_shared<IEnumerableAdapter>());
  (void)domain.RegisterAdapter(std::make_shared<ICollectionAdapter>());
  (void)domain.RegisterAdapter(std::make_shared<Adapt_IMessage>());
  (void)domain.RegisterAdapter(std::make_shared<IAsyncStateMachineAdapter>());
  (void)domain.RegisterAdapter(std::make_shared<IOExceptionAdapter>());
  (void)domain.RegisterAdapter(std::make_shared<ExceptionAdapter>());
  (void)domain.RegisterAdapter(std::make_shared<IEquatable_1_ILTypeInstanceAdapter>());
  (void)domain.RegisterAdapter(std::make_shared<EqualityComparer_1_DoubleAdapter>());
  (void)domain.RegisterAdapter(std::make_shared<EqualityComparer_1_SingleAdapter>());
  (void)domain.RegisterAdapter(std::make_shared<EqualityComparer_1_Nullable_1_DoubleAdapter>());
  (void)domain.RegisterAdapter(std::make_shared<EqualityComparer_1_Nullable_1_SingleAdapter>());
  // Registered too, after the others: without them a script comparable or byte sequence could
  // not reach the host code that takes one.
  (void)domain.RegisterAdapter(std::make_shared<IComparable_1_ILTypeInstanceAdapter>());
  (void)domain.RegisterAdapter(std::make_shared<IEnumerable_1_ByteAdapter>());
}
