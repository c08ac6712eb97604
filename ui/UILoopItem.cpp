/*
 * Registers the component's two references as named fields on first use; the private one appears
 * under the name of its accessor, ObjInfo.
 */
#include "ui/UILoopItem.h"

#include "platform/core/TypeRegistry.h"

const TypeInfo& UILoopItem::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<UILoopItem, Component>("UILoopItem")
                                    .Field("ChildLoopItem", &UILoopItem::ChildLoopItem)
                                    .Field("ObjInfo", &UILoopItem::objInfo_)
                                    .Done();
  return type;
}
