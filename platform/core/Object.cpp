/*
 * Ties each object to a shared life record that handles can still read after the object is gone,
 * and registers the root type.
 */
#include "platform/core/Object.h"

#include "platform/core/TypeRegistry.h"

Object::Object() : life_(std::make_shared<ObjectLife>()) { life_->object = this; }

Object::~Object() {
  life_->destroyed = true;
  life_->object = nullptr;
}

const TypeInfo& Object::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().DefineRoot("Object");
  return type;
}

const TypeInfo& Object::Type() const { return StaticType(); }
