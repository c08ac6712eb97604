#include "script/DelegateRegistrations.h"

#include <mutex>

#include "platform/assets/AsyncOperationHandle.h"
#include "platform/assets/ResourceLocation.h"
#include "platform/assets/ResourceLocator.h"
#include "platform/core/AsyncResult.h"
#include "platform/core/MathTypes.h"
#include "platform/core/SceneObject.h"
#include "platform/script/Delegates.h"
#include "platform/ui/EventData.h"
#include "platform/ui/SceneTemplate.h"
#include "platform/ui/SpriteAtlas.h"
#include "script/adapters/AdaptedTypes.h"
#include "script/bindings/AssetLoads.h"
#include "ui/DropdownWithParams.h"

namespace {
// Script instances and objects travel as boxed values.
using ScriptInstance = Value;
using Object_ = Value;
// A message adapter object: the adaptor of a script class implementing IMessage.
using Message = std::shared_ptr<IMessage>;

// Action<> with no arguments is std::function<void()>.
template <class... A>
using Action = std::function<void(A...)>;
// The result type comes first because the argument pack has to be last: Func<bool, int> is
// std::function<bool(int)>.
template <class R, class... A>
using Func = std::function<R(A...)>;
// Takes its arguments in the same order as Action, but is built on Delegate; the UI signatures
// below are registered through converters from the Action with the same arguments.
template <class... A>
using UIAction_ = Delegate<void(A...)>;

// The converter functions, made the first time any domain registers them.
struct Converters {
  DelegateConverter predicateOfInstance = MakeConverter<Predicate<ScriptInstance>, Func<bool, ScriptInstance>>();
  DelegateConverter uiAction = MakeConverter<UIAction_<>, Action<>>();
  DelegateConverter uiActionOfEventData = MakeConverter<UIAction_<BaseEventData&>, Action<BaseEventData&>>();
  DelegateConverter parameterlessAction = MakeConverter<Action<>, Action<>>();
  DelegateConverter uiActionOfObjectAndValue =
      MakeConverter<UIAction_<SceneObject*, Object_>, Action<SceneObject*, Object_>>();
  DelegateConverter uiActionOfBoolObjectValue =
      MakeConverter<UIAction_<bool, SceneObject*, Object_>, Action<bool, SceneObject*, Object_>>();
  DelegateConverter uiActionOfBool = MakeConverter<UIAction_<bool>, Action<bool>>();
  DelegateConverter uiActionOfVector2 = MakeConverter<UIAction_<Vector2>, Action<Vector2>>();
  DelegateConverter predicateOfInt = MakeConverter<Predicate<int>, Func<bool, int>>();
  DelegateConverter uiActionOfString = MakeConverter<UIAction_<std::string>, Action<std::string>>();
  DelegateConverter uiActionOfFloat = MakeConverter<UIAction_<float>, Action<float>>();
  DelegateConverter uiActionOfBoolBool = MakeConverter<UIAction_<bool, bool>, Action<bool, bool>>();
  DelegateConverter predicateOfObject = MakeConverter<Predicate<SceneObject*>, Func<bool, SceneObject*>>();
  DelegateConverter predicateOfMessage = MakeConverter<Predicate<Message>, Func<bool, Message>>();
  DelegateConverter comparisonOfMessage = MakeConverter<Comparison<Message>, Func<int, Message, Message>>();
  DelegateConverter asyncCallback = MakeConverter<AsyncCallback, Action<AsyncResult>>();
  DelegateConverter uiActionOfInt = MakeConverter<UIAction_<std::int32_t>, Action<std::int32_t>>();
  DelegateConverter uiActionOfDropdownChange = MakeConverter<UIAction_<std::int32_t, DropdownWithParams*, Object_>,
                                                             Action<std::int32_t, DropdownWithParams*, Object_>>();
};

// The local static is built on the first call, once even if several threads arrive together. It
// then stays at one address until the process exits, so the pointers handed to a registry outlive
// the call that registered them.
const Converters& SharedConverters() {
  static const Converters converters;
  return converters;
}

// Wraps the index in an optional so that known signatures and the empty notHere value go through
// the same parameter.
template <class T>
std::optional<std::type_index> Type() {
  // References inside a signature are part of the type: Action<BaseEventData&> and
  // Action<BaseEventData> have different indexes. Changing an argument here therefore changes the
  // key of the entry.
  return std::type_index(typeid(T));
}
}  // namespace

void RegisterDelegates(ScriptDomain& domain) {
  const Converters& c = SharedConverters();
  DelegateRegistry& d = domain.Delegates();
  d.AddAdapter("action(operation handle of a resource locator)",
               Type<Action<AsyncOperationHandle<std::vector<std::shared_ptr<ResourceLocator>>>>>());
  d.AddAdapter("function(script instance -> bool)", Type<Func<bool, ScriptInstance>>());
  d.AddConverter("predicate(script instance)", Type<Predicate<ScriptInstance>>(), &c.predicateOfInstance);
  d.AddConverter("UI action()", Type<UIAction_<>>(), &c.uiAction);
  d.AddAdapter("action(pointer event data)", Type<Action<PointerEventData&>>());
  d.AddAdapter("action(UI event data)", Type<Action<BaseEventData&>>());
  d.AddAdapter("action(object, script instance)", Type<Action<Object_, ScriptInstance>>());
  d.AddConverter("UI action(UI event data)", Type<UIAction_<BaseEventData&>>(), &c.uiActionOfEventData);
  // Registered under the parameterless action: it makes a parameterless action.
  d.AddConverter("action()", Type<Action<>>(), &c.parameterlessAction);
  d.AddAdapter("action(operation handle of a scene object asset)",
               Type<Action<AsyncOperationHandle<std::shared_ptr<SceneTemplate>>>>());
  d.AddAdapter("function(resource location -> string)", Type<Func<std::string, const ResourceLocation&>>());
  d.AddAdapter("action(int, object array)", Type<Action<int, std::vector<Object_>>>());
  d.AddAdapter("action(scene object)", Type<Action<SceneObject*>>());
  d.AddAdapter("action(scene object, bool)", Type<Action<SceneObject*, bool>>());
  d.AddAdapter("action(scene object, float)", Type<Action<SceneObject*, float>>());
  d.AddAdapter("action(scene object, int)", Type<Action<SceneObject*, int>>());
  d.AddAdapter("action(scene object, string)", Type<Action<SceneObject*, std::string>>());
  d.AddAdapter("action(scene object, object)", Type<Action<SceneObject*, Object_>>());
  d.AddAdapter("action(operation handle of a raw data asset)", Type<Action<AsyncOperationHandle<Bytes>>>());
  d.AddAdapter("function(-> message adapter object)", Type<Func<Message>>());
  d.AddConverter("UI action(scene object, object)", Type<UIAction_<SceneObject*, Object_>>(),
                 &c.uiActionOfObjectAndValue);
  d.AddAdapter("action(operation handle of an engine object asset)", Type<Action<TextureLoad>>());
  d.AddAdapter("action(async result)", Type<Action<AsyncResult>>());
  d.AddConverter("async callback", Type<AsyncCallback>(), &c.asyncCallback);
  d.AddAdapter("action(bool, scene object, object)", Type<Action<bool, SceneObject*, Object_>>());
  d.AddConverter("UI action(bool, scene object, object)", Type<UIAction_<bool, SceneObject*, Object_>>(),
                 &c.uiActionOfBoolObjectValue);
  d.AddAdapter("function(message adapter object -> bool)", Type<Func<bool, Message>>());
  d.AddConverter("predicate(message adapter object)", Type<Predicate<Message>>(), &c.predicateOfMessage);
  d.AddAdapter("function(message adapter object, message adapter object -> int)", Type<Func<int, Message, Message>>());
  d.AddConverter("comparison(message adapter object)", Type<Comparison<Message>>(), &c.comparisonOfMessage);
  d.AddAdapter("action(bool)", Type<Action<bool>>());
  d.AddConverter("UI action(bool)", Type<UIAction_<bool>>(), &c.uiActionOfBool);
  d.AddAdapter("action(two-component vector)", Type<Action<Vector2>>());
  d.AddConverter("UI action(two-component vector)", Type<UIAction_<Vector2>>(), &c.uiActionOfVector2);
  d.AddAdapter("action(operation handle of a sprite atlas)",
               Type<Action<AsyncOperationHandle<std::shared_ptr<SpriteAtlas>>>>());
  d.AddAdapter("action(scene object, int, object array)", Type<Action<SceneObject*, int, std::vector<Object_>>>());
  d.AddAdapter("function(int -> bool)", Type<Func<bool, int>>());
  d.AddConverter("predicate(int)", Type<Predicate<int>>(), &c.predicateOfInt);
  d.AddAdapter("action(script instance)", Type<Action<ScriptInstance>>());
  d.AddAdapter("action(string)", Type<Action<std::string>>());
  d.AddConverter("UI action(string)", Type<UIAction_<std::string>>(), &c.uiActionOfString);
  d.AddAdapter("action(float)", Type<Action<float>>());
  d.AddConverter("UI action(float)", Type<UIAction_<float>>(), &c.uiActionOfFloat);
  d.AddAdapter("action(int, DropdownWithParams, object)", Type<Action<std::int32_t, DropdownWithParams*, Object_>>());
  d.AddConverter("UI action(int, DropdownWithParams, object)", Type<UIAction_<std::int32_t, DropdownWithParams*, Object_>>(),
                 &c.uiActionOfDropdownChange);
  d.AddAdapter("action(bool, bool)", Type<Action<bool, bool>>());
  d.AddConverter("UI action(bool, bool)", Type<UIAction_<bool, bool>>(), &c.uiActionOfBoolBool);
  d.AddAdapter("function(scene object -> bool)", Type<Func<bool, SceneObject*>>());
  d.AddConverter("predicate(scene object)", Type<Predicate<SceneObject*>>(), &c.predicateOfObject);
  d.AddAdapter("action(int)", Type<Action<std::int32_t>>());
  d.AddConverter("UI action(int)", Type<UIAction_<std::int32_t>>(), &c.uiActionOfInt);
}
