#pragma once
#include <memory>
#include <string>
#include <type_traits>

#include "platform/core/Errors.h"
#include "platform/core/Object.h"

// Weak reference to an engine object. Null and destroyed are the same thing to a holder: get()
// answers nullptr and operator-> throws NullReferenceError.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* object) {
    if (object != nullptr) {
      life_ = static_cast<const Object*>(object)->Life();
      object_ = object;
    }
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& other) : Handle(static_cast<T*>(other.get())) {}

  T* get() const { return (life_ && !life_->destroyed && life_->object) ? object_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  bool IsMissing() const { return get() == nullptr; }
  // True when the handle was never set (as opposed to set and since destroyed).
  bool IsEmpty() const { return !life_; }

  T* operator->() const { return Required(); }
  T& operator*() const { return *Required(); }

  T* Required() const {
    T* object = get();
    if (object == nullptr) {
      throw NullReferenceError(life_ ? "the object has been destroyed but it is still being accessed"
                                     : "the object reference is not set");
    }
    return object;
  }

  template <class U>
  Handle<U> As() const {
    return Handle<U>(dynamic_cast<U*>(get()));
  }

  void Reset() {
    life_.reset();
    object_ = nullptr;
  }

  // Identity comparison: two handles are equal when they name the same object (or both none/missing).
  template <class U>
  bool operator==(const Handle<U>& other) const {
    return static_cast<const Object*>(get()) == static_cast<const Object*>(other.get());
  }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

 private:
  std::shared_ptr<ObjectLife> life_;
  T* object_ = nullptr;
};
