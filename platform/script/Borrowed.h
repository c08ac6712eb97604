#pragma once
// Host values passed to script code by reference for the length of one call (event data handed to
// a handler). Script code may read and change them during the call; using one afterwards is a
// script error, never a dangling pointer.
#include <memory>
#include <type_traits>

#include "platform/core/Errors.h"
#include "platform/script/LuaArg.h"

template <class T>
struct Borrowed {
  T* ptr = nullptr;
  std::shared_ptr<const bool> alive;
  T& Get() const {
    if (ptr == nullptr || !alive || !*alive) {
      throw NullReferenceError("this value was lent to a script call that has returned");
    }
    return *ptr;
  }
};

// One script call that lends values; every value lent inside it expires when it ends.
class BorrowScope {
 public:
  BorrowScope() : previous_(current_) { current_ = this; }
  ~BorrowScope() {
    if (alive_) *alive_ = false;
    current_ = previous_;
  }
  BorrowScope(const BorrowScope&) = delete;
  BorrowScope& operator=(const BorrowScope&) = delete;
  // The innermost scope's token; outside any scope a value expires at once.
  static std::shared_ptr<const bool> Token() {
    if (current_ == nullptr) return std::make_shared<const bool>(false);
    // Made on the first lend only, so calls that lend nothing allocate nothing.
    if (!current_->alive_) current_->alive_ = std::make_shared<bool>(true);
    return current_->alive_;
  }

 private:
  std::shared_ptr<bool> alive_;
  BorrowScope* previous_;
  static inline thread_local BorrowScope* current_ = nullptr;
};

template <class T>
struct ScriptBorrowed : std::false_type {};
// Declares T as lent by reference under a script-visible name.
#define SHELL_SCRIPT_BORROWED_TYPE(T, NAME)             \
  SHELL_SCRIPT_VALUE_TYPE(Borrowed<T>, NAME);           \
  template <>                                           \
  struct ScriptBorrowed<T> : std::true_type {}

template <class T>
struct LuaArg<T, std::enable_if_t<ScriptBorrowed<T>::value>> {
  using B = Borrowed<T>;
  static bool Check(lua_State* L, int i) { return script_host::ToValueBox<B>(L, i) != nullptr; }
  static T& Get(lua_State* L, int i) { return LuaArg<B>::Get(L, i).Get(); }
  static void Push(lua_State* L, const T& v) {
    LuaArg<B>::Push(L, B{const_cast<T*>(&v), BorrowScope::Token()});
  }
  static std::string Name() { return LuaArg<B>::Name(); }
};
