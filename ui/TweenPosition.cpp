/*
 * Publishes the position tween's ends, its space flag and its jump-to-an-end methods to the type
 * registry, and adds a Begin that also picks world or local space.
 */
#include "ui/TweenPosition.h"

#include "platform/core/TypeRegistry.h"
#include "platform/ui/UIValueText.h"

const TypeInfo& TweenPosition::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<TweenPosition, Tweener>("TweenPosition")
                                    .Property("from", &TweenPosition::from, &TweenPosition::Setfrom)
                                    .Property("to", &TweenPosition::to, &TweenPosition::Setto)
                                    .Property("worldSpace", &TweenPosition::worldSpace, &TweenPosition::SetworldSpace)
                                    .Method("SetCurrentValueToStart", &TweenPosition::SetCurrentValueToStart)
                                    .Method("SetCurrentValueToEnd", &TweenPosition::SetCurrentValueToEnd)
                                    .Done();
  return type;
}

TweenPosition* TweenPosition::Begin(SceneObject* go, float duration, Vector3 pos, bool worldSpace) {
  TweenPosition* comp = Tweener::Begin<TweenPosition>(go, duration);
  if (comp == nullptr) return nullptr;
  // The space is set before BeginTo, which reads the current position as `from` through this flag;
  // in the other order a world target could be paired with a local start.
  comp->SetworldSpace(worldSpace);
  comp->BeginTo(pos);
  return comp;
}
