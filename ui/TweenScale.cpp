/*
 * Registers the scale tween's two ends and its jump-to-an-end methods with the type registry, on
 * top of what Tweener registers.
 */
#include "ui/TweenScale.h"

#include "platform/core/TypeRegistry.h"
#include "platform/ui/UIValueText.h"

const TypeInfo& TweenScale::StaticType() {
  // The static local runs the registration once, on the first call; later calls return the same
  // TypeInfo.
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<TweenScale, Tweener>("TweenScale")
                                    .Property("from", &TweenScale::from, &TweenScale::Setfrom)
                                    .Property("to", &TweenScale::to, &TweenScale::Setto)
                                    .Method("SetCurrentValueToStart", &TweenScale::SetCurrentValueToStart)
                                    .Method("SetCurrentValueToEnd", &TweenScale::SetCurrentValueToEnd)
                                    .Done();
  return type;
}
