#include "script/ILEntrance.h"

#include "platform/core/TypeRegistry.h"

const TypeInfo& ILEntrance::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<ILEntrance, Component>("ILEntrance").Done();
  return type;
}

void ILEntrance::Created() { mInstance = Handle<ILEntrance>(this); }
