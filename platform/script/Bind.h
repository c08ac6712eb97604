#pragma once
// The binding table's builder: one declarative block per host class, e.g.
//
//   ScriptBinding<SceneObject>()
//       .Static<&NewSceneObject>("new")
//       .Property<&SceneObject::name, &SceneObject::SetName>("name")
//       .Method<&SceneObject::SetActive>("SetActive");
//
// Each member becomes a lua_CFunction generated from its member pointer at compile time: the call
// path reads the arguments straight off the Lua stack, with no boxing, no lookup and no heap
// allocation of its own. A C++ exception thrown by the member becomes a Lua error carrying its text.
#include <lua.h>
#include <lauxlib.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/core/TypeRegistry.h"
#include "platform/script/Guarded.h"
#include "platform/script/LuaArg.h"

namespace script_host {

template <class... A>
struct ArgList {
  static constexpr int count = static_cast<int>(sizeof...(A));
  template <std::size_t... I>
  static bool CheckAll([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, std::index_sequence<I...>) {
    return (LuaArgOf<A>::Check(L, first + static_cast<int>(I)) && ...);
  }
  static bool Accepts(lua_State* L, int first) { return CheckAll(L, first, std::index_sequence_for<A...>{}); }
  static std::vector<std::string> Names() { return {LuaArgOf<A>::Name()...}; }
};

template <class R>
std::string ResultName() {
  if constexpr (std::is_void_v<R>) return {};
  else return LuaArgOf<R>::Name();
}

// Calls fn with arguments read from the stack starting at `first`; pushes the result.
template <class R, class... A, class F, std::size_t... I>
int CallWithArgs([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, F&& fn, std::index_sequence<I...>) {
  // Arguments are read in order before the call (a braced tuple keeps the order).
  std::tuple<decltype(LuaArgOf<A>::Get(L, 0))...> args{LuaArgOf<A>::Get(L, first + static_cast<int>(I))...};
  if constexpr (std::is_void_v<R>) {
    fn(std::get<I>(args)...);
    return 0;
  } else {
    LuaArgOf<R>::Push(L, fn(std::get<I>(args)...));
    return 1;
  }
}

// The receiver at slot 1: an engine object (weak handle) or a value-type copy.
template <class T>
T& Self(lua_State* L) {
  if constexpr (std::is_base_of_v<Object, T>) {
    return *CheckObject<T>(L, 1);
  } else {
    T* v = ToValueBox<T>(L, 1);
    if (v == nullptr) {
      const std::string expected = ScriptValueType<T>::Type().Name() + " expected, got " + luaL_typename(L, 1);
      luaL_argerror(L, 1, expected.c_str());
    }
    return *v;
  }
}

template <class Sig>
struct Callable;
// Member functions.
template <class T, class R, class... A>
struct Callable<R (T::*)(A...)> {
  using Self = T;
  using Result = R;
  using Args = ArgList<A...>;
  template <auto M>
  static int Method(lua_State* L) {
    return Guarded(L, [](lua_State* L) {
      T& self = script_host::Self<T>(L);
      return CallWithArgs<R, A...>(L, 2, [&](auto&&... a) -> R { return (self.*M)(std::forward<decltype(a)>(a)...); },
                                   std::index_sequence_for<A...>{});
    });
  }
};
template <class T, class R, class... A>
struct Callable<R (T::*)(A...) const> {
  using Self = T;
  using Result = R;
  using Args = ArgList<A...>;
  template <auto M>
  static int Method(lua_State* L) {
    return Guarded(L, [](lua_State* L) {
      const T& self = script_host::Self<T>(L);
      return CallWithArgs<R, A...>(L, 2, [&](auto&&... a) -> R { return (self.*M)(std::forward<decltype(a)>(a)...); },
                                   std::index_sequence_for<A...>{});
    });
  }
};
template <class T, class R, class... A>
struct Callable<R (T::*)(A...) noexcept> : Callable<R (T::*)(A...)> {};
template <class T, class R, class... A>
struct Callable<R (T::*)(A...) const noexcept> : Callable<R (T::*)(A...) const> {};
// Free functions: static members, or with a first parameter T& / T* as an instance method.
template <class R, class... A>
struct Callable<R (*)(A...)> {
  using Result = R;
  using Args = ArgList<A...>;
  template <auto F>
  static int Static(lua_State* L) {
    return Guarded(L, [](lua_State* L) {
      return CallWithArgs<R, A...>(L, 1, [](auto&&... a) -> R { return F(std::forward<decltype(a)>(a)...); },
                                   std::index_sequence_for<A...>{});
    });
  }
};
template <class R, class... A>
struct Callable<R (*)(A...) noexcept> : Callable<R (*)(A...)> {};

template <class F>
struct FreeMethod;
template <class R, class S, class... A>
struct FreeMethod<R (*)(S, A...)> {
  using T = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<S>>>;
  using Args = ArgList<A...>;
  template <auto F>
  static int Method(lua_State* L) {
    return Guarded(L, [](lua_State* L) {
      T& self = script_host::Self<T>(L);
      return CallWithArgs<R, A...>(L, 2,
                                   [&](auto&&... a) -> R {
                                     if constexpr (std::is_pointer_v<S>) return F(&self, std::forward<decltype(a)>(a)...);
                                     else return F(self, std::forward<decltype(a)>(a)...);
                                   },
                                   std::index_sequence_for<A...>{});
    });
  }
};

template <auto Member>
struct DataMember;
template <class T, class M, M T::*Member>
struct DataMember<Member> {
  static int Get(lua_State* L) {
    return Guarded(L, [](lua_State* L) {
      LuaArgOf<M>::Push(L, script_host::Self<T>(L).*Member);
      return 1;
    });
  }
  static int Set(lua_State* L) {
    return Guarded(L, [](lua_State* L) {
      T& self = script_host::Self<T>(L);
      self.*Member = LuaArgOf<M>::Get(L, 2);
      return 0;
    });
  }
  static std::string Name() { return LuaArgOf<M>::Name(); }
};

template <class T>
void InstallRecordPusher(ScriptFacet& facet) {
  facet.pushRecord = [](lua_State* L, const BoxedRecord& record) {
    PushValue(L, ScriptValueType<T>::Type(), static_cast<const Boxed<T>&>(record).value);
  };
  if constexpr (!std::is_trivially_destructible_v<T>) facet.collect = &DestroyValueBox<T>;
  if constexpr (std::is_default_constructible_v<T>) {
    facet.pushDefault = [](lua_State* L) { PushValue(L, ScriptValueType<T>::Type(), T{}); };
  }
  TypeRegistry::Instance().BindRecordType(typeid(T), ScriptValueType<T>::Type());
}

}  // namespace script_host

template <class T>
class ScriptBinding {
 public:
  // A static class (Log, Time, App): a class table of functions and static properties only.
  explicit ScriptBinding(const std::string& staticClassName)
      : type_(TypeRegistry::Instance().DefineScriptType(staticClassName)),
        facet_(TypeRegistry::Instance().EditScript(type_)) {
    facet_.shape = ScriptFacet::Shape::StaticClass;
  }
  ScriptBinding() : type_(TypeOf()), facet_(TypeRegistry::Instance().EditScript(type_)) {
    if constexpr (std::is_base_of_v<Object, T>) {
      facet_.shape = ScriptFacet::Shape::ObjectClass;
    } else if constexpr (ScriptValueType<T>::value) {
      facet_.shape = ScriptFacet::Shape::ValueType;
      script_host::InstallRecordPusher<T>(facet_);
    } else {
      static_assert(ScriptValueType<T>::value, "name the static class: ScriptBinding<T>(\"Name\")");
    }
  }

  // An instance method: a member function, or a free function whose first parameter is T& or T*.
  template <auto M>
  ScriptBinding& Method(const std::string& name) {
    using F = decltype(M);
    if constexpr (std::is_member_function_pointer_v<F>) {
      using C = script_host::Callable<F>;
      Add(name, ScriptMember::Kind::Method, &C::template Method<M>, C::Args::count, &C::Args::Accepts,
          C::Args::Names(), script_host::ResultName<typename C::Result>());
    } else {
      using C = script_host::FreeMethod<F>;
      using R = typename script_host::Callable<F>::Result;
      Add(name, ScriptMember::Kind::Method, &C::template Method<M>, C::Args::count, &C::Args::Accepts,
          C::Args::Names(), script_host::ResultName<R>());
    }
    return *this;
  }

  // A function on the class table, called without an instance (`T.new`, `CNetwork.Connect`).
  template <auto F>
  ScriptBinding& Static(const std::string& name) {
    using C = script_host::Callable<decltype(F)>;
    Add(name, ScriptMember::Kind::Static, &C::template Static<F>, C::Args::count, &C::Args::Accepts, C::Args::Names(),
        script_host::ResultName<typename C::Result>());
    return *this;
  }

  // A field read and written as a field: a data member.
  template <auto Member>
  ScriptBinding& Field(const std::string& name) {
    using D = script_host::DataMember<Member>;
    Add(name, ScriptMember::Kind::Getter, &D::Get, 0, nullptr, {}, D::Name());
    Add(name, ScriptMember::Kind::Setter, &D::Set, 1, nullptr, {D::Name()}, {});
    return *this;
  }
  template <auto Member>
  ScriptBinding& ReadOnlyField(const std::string& name) {
    using D = script_host::DataMember<Member>;
    Add(name, ScriptMember::Kind::Getter, &D::Get, 0, nullptr, {}, D::Name());
    return *this;
  }

  // A property through a getter (and a setter): member functions or free functions taking T&.
  template <auto Get>
  ScriptBinding& Property(const std::string& name) {
    AddAccessor<Get>(name, ScriptMember::Kind::Getter);
    return *this;
  }
  template <auto Get, auto Set>
  ScriptBinding& Property(const std::string& name) {
    AddAccessor<Get>(name, ScriptMember::Kind::Getter);
    AddAccessor<Set>(name, ScriptMember::Kind::Setter);
    return *this;
  }

  // A static property on the class table (`CVersionMgr.Instance`, `Time.scale`).
  template <auto Get>
  ScriptBinding& StaticProperty(const std::string& name) {
    using C = script_host::Callable<decltype(Get)>;
    Add(name, ScriptMember::Kind::StaticGetter, &C::template Static<Get>, 0, nullptr, {},
        script_host::ResultName<typename C::Result>());
    return *this;
  }
  template <auto Get, auto Set>
  ScriptBinding& StaticProperty(const std::string& name) {
    StaticProperty<Get>(name);
    using S = script_host::Callable<decltype(Set)>;
    Add(name, ScriptMember::Kind::StaticSetter, &S::template Static<Set>, 1, nullptr, S::Args::Names(), {});
    return *this;
  }

  // A raw lua_CFunction member, for the few members whose Lua shape no C++ signature gives.
  ScriptBinding& Raw(const std::string& name, ScriptMember::Kind kind, int (*function)(lua_State*), int parameterCount,
                     std::vector<std::string> parameterTypes = {}, std::string resultType = {}) {
    Add(name, kind, function, parameterCount, nullptr, std::move(parameterTypes), std::move(resultType));
    return *this;
  }

  // Names the parameters of the member declared last and says in a line what it does, for the
  // API annotations (`shell-tool lua-api`); the call is checked against the member's arity.
  ScriptBinding& Doc(std::string text, std::vector<std::string> parameterNames = {}) {
    if (facet_.members.empty()) throw std::logic_error("Doc before any member of " + type_.Name());
    ScriptMember& last = facet_.members.back();
    if (!parameterNames.empty() && parameterNames.size() != last.parameterTypes.size()) {
      throw std::logic_error("Doc names " + std::to_string(parameterNames.size()) + " parameters of " + type_.Name() + "." +
                             last.name + ", which takes " + std::to_string(last.parameterTypes.size()));
    }
    last.doc = std::move(text);
    last.parameterNames = std::move(parameterNames);
    return *this;
  }

  ScriptBinding& Summary(std::string text) {
    facet_.summary = std::move(text);
    return *this;
  }

 private:
  static const TypeInfo& TypeOf() {
    if constexpr (std::is_base_of_v<Object, T>) return T::StaticType();
    else return ScriptValueType<T>::Type();
  }

  template <auto A>
  void AddAccessor(const std::string& name, ScriptMember::Kind kind) {
    using F = decltype(A);
    const bool getter = kind == ScriptMember::Kind::Getter;
    if constexpr (std::is_member_function_pointer_v<F>) {
      using C = script_host::Callable<F>;
      Add(name, kind, &C::template Method<A>, C::Args::count, nullptr, C::Args::Names(),
          getter ? script_host::ResultName<typename C::Result>() : std::string());
    } else {
      using C = script_host::FreeMethod<F>;
      using R = typename script_host::Callable<F>::Result;
      Add(name, kind, &C::template Method<A>, C::Args::count, nullptr, C::Args::Names(),
          getter ? script_host::ResultName<R>() : std::string());
    }
  }

  void Add(const std::string& name, ScriptMember::Kind kind, int (*fn)(lua_State*), int count,
           bool (*accepts)(lua_State*, int), std::vector<std::string> params, std::string result) {
    ScriptMember m;
    m.name = name;
    m.kind = kind;
    m.function = fn;
    m.parameterCount = count;
    m.accepts = accepts;
    m.parameterTypes = std::move(params);
    m.resultType = std::move(result);
    facet_.members.push_back(std::move(m));
  }

  const TypeInfo& type_;
  ScriptFacet& facet_;
};

// Binds a C++ enumeration as a table of integers.
template <class E>
class ScriptEnum {
 public:
  explicit ScriptEnum(const std::string& name)
      : facet_(TypeRegistry::Instance().EditScript(TypeRegistry::Instance().DefineScriptType(name))) {
    facet_.shape = ScriptFacet::Shape::Enumeration;
  }
  ScriptEnum& Value(const std::string& name, E value) {
    facet_.enumValues.emplace_back(name, static_cast<std::int64_t>(value));
    return *this;
  }

 private:
  ScriptFacet& facet_;
};
