#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Handle.h"

// Identity of a callback: the bound object and method for member callbacks, a unique number for
// free callables. Adding the same member callback twice and removing it then behave predictably.
struct DelegateIdentity {
  const void* target = nullptr;
  std::string method;  // raw bytes of the member pointer, or the number of a free callable
  bool operator==(const DelegateIdentity&) const = default;
};

// One counter for every free callable of every signature: a counter per callable type would give
// two different lambdas the same number and so the same identity.
inline std::atomic<std::uint64_t> gNextDelegateNumber{1};

template <class Signature>
class Delegate;

template <class R, class... Args>
class Delegate<R(Args...)> {
 public:
  Delegate() = default;

  // A free callable: every construction gets its own identity, copies share it.
  template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F&, Args...> &&
                                              !std::is_same_v<std::decay_t<F>, Delegate>>>
  Delegate(F callable) : function_(std::move(callable)) {
    const std::uint64_t number = gNextDelegateNumber.fetch_add(1);
    identity_.method.assign(reinterpret_cast<const char*>(&number), sizeof number);
  }

  template <class T, class M>
  static Delegate Bind(T* target, M method) {
    Delegate d;
    if constexpr (std::is_base_of_v<Object, T>) {
      // Engine objects are held weakly: calling a callback whose object was destroyed is a null
      // reference, not a call into freed memory.
      d.function_ = [handle = Handle<T>(target), method](Args... args) -> R {
        return (handle.Required()->*method)(std::forward<Args>(args)...);
      };
    } else {
      d.function_ = [target, method](Args... args) -> R { return (target->*method)(std::forward<Args>(args)...); };
    }
    d.identity_.target = target;
    d.identity_.method.assign(reinterpret_cast<const char*>(&method), sizeof method);
    return d;
  }

  explicit operator bool() const { return static_cast<bool>(function_); }
  R operator()(Args... args) const { return function_(std::forward<Args>(args)...); }
  const DelegateIdentity& Identity() const { return identity_; }
  bool operator==(const Delegate& other) const { return identity_ == other.identity_ && static_cast<bool>(*this) == static_cast<bool>(other); }

 private:
  std::function<R(Args...)> function_;
  DelegateIdentity identity_;
};

// An ordered list of callbacks. Add keeps duplicates; Remove takes out the last entry with the
// same identity. Invoke calls a snapshot, so callbacks may add or remove entries while it runs.
template <class Signature>
class DelegateList;

template <class... Args>
class DelegateList<void(Args...)> {
 public:
  using Callback = Delegate<void(Args...)>;

  void Add(Callback callback) {
    if (callback) callbacks_.push_back(std::move(callback));
  }
  bool Remove(const Callback& callback) {
    auto it = std::find(callbacks_.rbegin(), callbacks_.rend(), callback);
    if (it == callbacks_.rend()) return false;
    callbacks_.erase(std::next(it).base());
    return true;
  }
  bool Contains(const Callback& callback) const {
    return std::find(callbacks_.begin(), callbacks_.end(), callback) != callbacks_.end();
  }
  void Clear() { callbacks_.clear(); }
  std::size_t Count() const { return callbacks_.size(); }
  bool Empty() const { return callbacks_.empty(); }

  // The callbacks in order, for callers that call them one by one.
  std::vector<Callback> Snapshot() const { return callbacks_; }

  void Invoke(Args... args) const {
    const std::vector<Callback> snapshot = callbacks_;
    for (const Callback& c : snapshot) c(args...);
  }

 private:
  std::vector<Callback> callbacks_;
};
