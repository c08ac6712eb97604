#pragma once
// Lua functions as host callbacks. A Lua function becomes a C++ callback only for a signature the
// domain registered (a delegate adapter); a converter then turns that "language delegate"
// (std::function of the signature) into another host callback type, such as the UI toolkit's
// Delegate<void(Args...)> or a Predicate<T>. Calls of a converted callback run the captured
// language delegate with the same arguments, and predicates return its result unchanged.
#include <lauxlib.h>
#include <lua.h>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/AsyncResult.h"
#include "platform/core/Delegate.h"
#include "platform/core/Errors.h"
#include "platform/script/Borrowed.h"
#include "platform/script/LuaArg.h"
#include "platform/script/LuaStack.h"
#include "platform/script/ScriptDomain.h"

// The class library's predicate and comparison, as host code takes them.
template <class T>
struct Predicate {
  std::function<bool(T)> call;
  bool operator()(T value) const { return call(value); }
};
template <class T>
struct Comparison {
  std::function<int(T, T)> call;
  int operator()(T a, T b) const { return call(a, b); }
};

// Receives the language delegate (a std::function in a std::any) and returns the host callback.
using DelegateConverter = std::function<std::any(const std::any& languageDelegate)>;

// The delegate registrations of one domain, in registration order.
class DelegateRegistry {
 public:
  struct Row {
    enum class Kind { Adapter, Converter };
    Kind kind;
    std::string signature;                 // e.g. "action(SceneObject, float)"
    std::optional<std::type_index> type;   // the C++ callback type; none while its types do not exist here
    const DelegateConverter* converter = nullptr;
  };

  void AddAdapter(std::string signature, std::optional<std::type_index> type) {
    if (type) adapters_.insert(*type);
    rows_.push_back({Row::Kind::Adapter, std::move(signature), type, nullptr});
  }
  void AddConverter(std::string signature, std::optional<std::type_index> target, const DelegateConverter* converter) {
    if (target && converter) converters_.emplace(*target, converter);
    rows_.push_back({Row::Kind::Converter, std::move(signature), target, converter});
  }
  // Parameterless actions need no registration.
  bool HasAdapter(std::type_index type) const {
    return type == typeid(std::function<void()>) || adapters_.count(type) != 0;
  }
  const DelegateConverter* FindConverter(std::type_index type) const {
    auto it = converters_.find(type);
    return it == converters_.end() ? nullptr : it->second;
  }
  const std::vector<Row>& Rows() const { return rows_; }

 private:
  std::set<std::type_index> adapters_;
  std::map<std::type_index, const DelegateConverter*> converters_;
  std::vector<Row> rows_;
};

// The converter from the language delegate F to the host callback D: D's call runs the captured
// delegate; a captured delegate of another type is an invalid cast when D is called.
template <class D, class F>
DelegateConverter MakeConverter() {
  return [](const std::any& language) -> std::any {
    auto call = [captured = language](auto&&... args) {
      const F* f = std::any_cast<F>(&captured);
      if (f == nullptr) throw InvalidCastError("the callback is not of the registered delegate type");
      return (*f)(std::forward<decltype(args)>(args)...);
    };
    if constexpr (requires { D{call}; }) {
      return D{call};
    } else {
      return D(call);
    }
  };
}

namespace script_host {
// A Lua function held by host code; released with its last holder if the domain still exists.
class LuaFunctionRef {
 public:
  LuaFunctionRef(std::weak_ptr<ScriptDomain> domain, int ref) : domain_(std::move(domain)), ref_(ref) {}
  LuaFunctionRef(const LuaFunctionRef&) = delete;
  LuaFunctionRef& operator=(const LuaFunctionRef&) = delete;
  ~LuaFunctionRef() {
    if (auto d = domain_.lock()) luaL_unref(d->Stack(), LUA_REGISTRYINDEX, ref_);
  }
  // Pushes the function and returns its domain; throws when the domain is gone.
  ScriptDomain& Push() const {
    auto d = domain_.lock();
    if (!d) throw NullReferenceError("the script domain of this callback no longer exists");
    lua_rawgeti(d->Stack(), LUA_REGISTRYINDEX, ref_);
    return *d;
  }

 private:
  std::weak_ptr<ScriptDomain> domain_;
  int ref_;
};

template <class R, class... A>
std::function<R(A...)> MakeLanguageDelegate(lua_State* L, int index) {
  lua_pushvalue(L, index);
  auto fn = std::make_shared<LuaFunctionRef>(ScriptDomain::From(L).weak_from_this(), luaL_ref(L, LUA_REGISTRYINDEX));
  return [fn](A... args) -> R {
    ScriptDomain& domain = fn->Push();
    lua_State* S = domain.Stack();
    LuaStackCheck check(S, -1);  // the function just pushed is consumed by the call
    luaL_checkstack(S, static_cast<int>(sizeof...(A)) + 4, "callback arguments");
    BorrowScope lent;
    (LuaArgOf<A>::Push(S, args), ...);
    if constexpr (std::is_void_v<R>) {
      domain.ProtectedCall(static_cast<int>(sizeof...(A)), 0);
    } else {
      domain.ProtectedCall(static_cast<int>(sizeof...(A)), 1);
      if (!LuaArgOf<R>::Check(S, -1)) {
        const std::string got = luaL_typename(S, -1);
        lua_pop(S, 1);
        throw ScriptError("a script callback returned a " + got + " where " + LuaArgOf<R>::Name() + " was expected", {});
      }
      R result = LuaArgOf<R>::Get(S, -1);
      lua_pop(S, 1);
      return result;
    }
  };
}

DelegateRegistry& DelegatesOf(lua_State* L);
}  // namespace script_host

template <class R, class... A>
struct LuaArg<std::function<R(A...)>> {
  using F = std::function<R(A...)>;
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TFUNCTION; }
  static F Get(lua_State* L, int i) {
    luaL_checktype(L, i, LUA_TFUNCTION);
    if (!script_host::DelegatesOf(L).HasAdapter(typeid(F))) {
      luaL_error(L, "bad argument #%d: no delegate adapter is registered for function(%s)", i, Signature().c_str());
    }
    return script_host::MakeLanguageDelegate<R, A...>(L, i);
  }
  static std::string Signature() {
    std::string s;
    ((s += (s.empty() ? "" : ", ") + LuaArgOf<A>::Name()), ...);
    if constexpr (!std::is_void_v<R>) s += " -> " + LuaArgOf<R>::Name();
    return s;
  }
  static std::string Name() { return "fun(...)"; }
};

// UI toolkit callbacks and other converted types: through the registered converter.
template <class D, class R, class... A>
D ConvertedDelegate(lua_State* L, int i, const char* what) {
  luaL_checktype(L, i, LUA_TFUNCTION);
  using F = std::function<R(A...)>;
  DelegateRegistry& delegates = script_host::DelegatesOf(L);
  const DelegateConverter* converter = delegates.FindConverter(typeid(D));
  if (!delegates.HasAdapter(typeid(F)) || converter == nullptr) {
    luaL_error(L, "bad argument #%d: no delegate converter is registered for %s", i, what);
  }
  return std::any_cast<D>((*converter)(std::any(script_host::MakeLanguageDelegate<R, A...>(L, i))));
}

template <class... A>
struct LuaArg<Delegate<void(A...)>> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TFUNCTION; }
  static Delegate<void(A...)> Get(lua_State* L, int i) {
    return ConvertedDelegate<Delegate<void(A...)>, void, A...>(L, i, "a UI action");
  }
  static std::string Name() { return "fun(...)"; }
};

template <class T>
struct LuaArg<Predicate<T>> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TFUNCTION; }
  static Predicate<T> Get(lua_State* L, int i) { return ConvertedDelegate<Predicate<T>, bool, T>(L, i, "a predicate"); }
  static std::string Name() { return "fun(v): boolean"; }
};

template <class T>
struct LuaArg<Comparison<T>> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TFUNCTION; }
  static Comparison<T> Get(lua_State* L, int i) {
    return ConvertedDelegate<Comparison<T>, int, T, T>(L, i, "a comparison");
  }
  static std::string Name() { return "fun(a, b): integer"; }
};

SHELL_SCRIPT_VALUE_TYPE(AsyncResult, "AsyncResult");

// The completion callback of an asynchronous call, from a script function of one AsyncResult.
template <>
struct LuaArg<AsyncCallback> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TFUNCTION; }
  static AsyncCallback Get(lua_State* L, int i) {
    return ConvertedDelegate<AsyncCallback, void, AsyncResult>(L, i, "an async callback");
  }
  static std::string Name() { return "fun(result: AsyncResult)"; }
};
