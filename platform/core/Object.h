#pragma once
#include <memory>

#include "platform/core/ObjectLife.h"

class TypeInfo;

// Base of every engine object (scene objects, components, assets). The engine owns objects;
// everyone else holds Handle<T>, which reports an object as missing once it is destroyed.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  static const TypeInfo& StaticType();
  virtual const TypeInfo& Type() const;

  // False once destruction has been requested, even before the object is freed.
  // Read from the object itself (the life record is a separate allocation: a cache miss per
  // component per frame phase); MarkDestroyed keeps both in step.
  bool IsAlive() const { return !destroyed_; }
  const std::shared_ptr<ObjectLife>& Life() const { return life_; }

 protected:
  void MarkDestroyed() {
    destroyed_ = true;
    life_->destroyed = true;
  }

 private:
  friend class Engine;
  friend class DeferredDestruction;

  std::shared_ptr<ObjectLife> life_;
  bool destroyed_ = false;  // the same as life_->destroyed
  bool destroyQueued_ = false;  // in the engine's destroy queue, perhaps still live (frame thread)
};

// Declares the type-registry hooks of a registered class; the .cpp defines StaticType().
#define SHELL_OBJECT_TYPE(Class)                                   \
 public:                                                           \
  static const TypeInfo& StaticType();                             \
  const TypeInfo& Type() const override { return StaticType(); }   \
                                                                   \
 private:
