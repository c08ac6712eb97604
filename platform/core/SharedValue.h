#pragma once
// A value set now and then (at start-up, by tests) and read from any thread. A reader gets a copy
// and uses it without the lock: a copied callback may take locks of its own when called.
#include <utility>

#include "platform/core/Mutex.h"

template <class T>
class SharedValue {
 public:
  void Set(T value) {
    MutexLock lock(mutex_);
    value_ = std::move(value);
  }
  [[nodiscard]] T Get() const {
    MutexLock lock(mutex_);
    return value_;
  }

 private:
  mutable Mutex mutex_;
  T value_ GUARDED_BY(mutex_){};
};
