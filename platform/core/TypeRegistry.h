#pragma once
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Mutex.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeInfo.h"
#include "platform/core/ValueTraits.h"

template <class T>
class TypeBuilder;

// The one registry of host classes. Cloning, messages by name, type names and the script bindings
// all read it. Types register lazily through their StaticType(), once per process.
class TypeRegistry {
 public:
  static TypeRegistry& Instance();

  const TypeInfo& DefineRoot(const std::string& name);
  template <class T, class Base>
  TypeBuilder<T> Define(const std::string& name);

  const TypeInfo* Find(const std::string& name) const;
  std::vector<const TypeInfo*> All() const;

  // Types that script code sees but that are no engine objects: value types, records, enumerations
  // and static classes. Returns the existing entry when the name is taken by such a type.
  const TypeInfo& DefineScriptType(const std::string& name, const TypeInfo* base = nullptr);
  // The binding table writes a type's script facet through here, once, before any domain reads it.
  ScriptFacet& EditScript(const TypeInfo& type);
  // The bound record type for a C++ type (Boxed<T> values), or nullptr.
  void BindRecordType(std::type_index type, const TypeInfo& info);
  const TypeInfo* FindRecord(std::type_index type) const;

 private:
  TypeInfo& Add(const std::string& name, const TypeInfo* base);
  mutable Mutex mutex_;
  std::map<std::string, std::unique_ptr<TypeInfo>> types_ GUARDED_BY(mutex_);
  std::map<std::type_index, const TypeInfo*> records_ GUARDED_BY(mutex_);
};

namespace type_binding {
// The index sequence pairs args[I] with the I-th parameter type: for two parameters it expands to
// From(args[0]) and From(args[1]). The span's length is not checked here, so the caller must
// supply at least as many values as the method has parameters.
template <class T, class R, class... Args, std::size_t... I>
Value Invoke(T& self, R (T::*method)(Args...), std::span<const Value> args, std::index_sequence<I...>) {
  // A void call has no result to convert, so it yields a default-constructed Value.
  if constexpr (std::is_void_v<R>) {
    (self.*method)(ValueTraitsOf<Args>::From(args[I])...);
    return {};
  } else {
    return ValueTraitsOf<R>::To((self.*method)(ValueTraitsOf<Args>::From(args[I])...));
  }
}
// A pointer to a const method is a distinct type that the overload above cannot match.
template <class T, class R, class... Args, std::size_t... I>
Value InvokeConst(const T& self, R (T::*method)(Args...) const, std::span<const Value> args,
                  std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>) {
    (self.*method)(ValueTraitsOf<Args>::From(args[I])...);
    return {};
  } else {
    return ValueTraitsOf<R>::To((self.*method)(ValueTraitsOf<Args>::From(args[I])...));
  }
}
}  // namespace type_binding

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M>
  TypeBuilder& Field(const std::string& name, M T::*member) {
    FieldInfo field;
    field.name = name;
    // The casts in these lambdas are unchecked: the object passed in must really be a T or derived
    // from it.
    field.get = [member](const Object& o) { return ValueTraitsOf<M>::To(static_cast<const T&>(o).*member); };
    field.set = [member](Object& o, const Value& v) { static_cast<T&>(o).*member = ValueTraitsOf<M>::From(v); };
    field.copy = [member](const Object& from, Object& to, const ObjectRemap& remap) {
      const M& value = static_cast<const T&>(from).*member;
      if constexpr (IsHandle<M>::value) {
        using Target = typename IsHandle<M>::Target;
        // Handles must not be copied blindly while cloning: one that points into the cloned
        // subtree has to point at the copy, and remap supplies that object. A null handle skips
        // remap and stays null.
        Object* mapped = value.get() ? remap(value.get()) : nullptr;
        // If the mapped object is not a Target, dynamic_cast yields null and the handle is set
        // from a null pointer.
        static_cast<T&>(to).*member = M(dynamic_cast<Target*>(mapped));
      } else {
        static_cast<T&>(to).*member = value;
      }
    };
    info_.fields_.push_back(std::move(field));
    return *this;
  }

  // A designer value kept behind a getter and a setter (cloning copies it through them).
  template <class C, class R, class A>
  TypeBuilder& Property(const std::string& name, R (C::*getter)() const, void (C::*setter)(A)) {
    static_assert(std::is_base_of_v<C, T>);
    using M = std::remove_cvref_t<R>;
    FieldInfo field;
    field.name = name;
    field.get = [getter](const Object& o) { return ValueTraitsOf<M>::To((static_cast<const T&>(o).*getter)()); };
    field.set = [setter](Object& o, const Value& v) { (static_cast<T&>(o).*setter)(ValueTraitsOf<M>::From(v)); };
    field.copy = [getter, setter](const Object& from, Object& to, const ObjectRemap&) {
      (static_cast<T&>(to).*setter)((static_cast<const T&>(from).*getter)());
    };
    info_.fields_.push_back(std::move(field));
    return *this;
  }

  // A method of T, or of a base of T that the registry does not know (a class template between T
  // and its registered base).
  template <class C, class R, class... Args>
  TypeBuilder& Method(const std::string& name, R (C::*method)(Args...)) {
    static_assert(std::is_base_of_v<C, T>);
    MethodInfo info;
    info.name = name;
    info.parameterCount = static_cast<int>(sizeof...(Args));
    info.invoke = [method](Object& self, std::span<const Value> args) {
      return type_binding::Invoke(static_cast<C&>(static_cast<T&>(self)), method, args,
                                  std::index_sequence_for<Args...>{});
    };
    info_.methods_.push_back(std::move(info));
    return *this;
  }

  template <class C, class R, class... Args>
  TypeBuilder& Method(const std::string& name, R (C::*method)(Args...) const) {
    static_assert(std::is_base_of_v<C, T>);
    MethodInfo info;
    info.name = name;
    info.parameterCount = static_cast<int>(sizeof...(Args));
    info.invoke = [method](Object& self, std::span<const Value> args) {
      return type_binding::InvokeConst(static_cast<const C&>(static_cast<const T&>(self)), method, args,
                                       std::index_sequence_for<Args...>{});
    };
    info_.methods_.push_back(std::move(info));
    return *this;
  }

  // A base class that is never added to a scene object as it is.
  TypeBuilder& AbstractBase() {
    info_.abstractBase = true;
    info_.addComponent = nullptr;
    return *this;
  }
  const TypeInfo& Done() { return info_; }

 private:
  // Tells Handle members from plain ones at compile time, so that Field can choose between
  // remapping and simple assignment.
  template <class M>
  struct IsHandle : std::false_type {};
  template <class U>
  struct IsHandle<Handle<U>> : std::true_type {
    using Target = U;
  };

  TypeInfo& info_;
};

template <class T, class Base>
TypeBuilder<T> TypeRegistry::Define(const std::string& name) {
  // Base::StaticType() is evaluated before Add takes the lock, so a base not yet registered can
  // register itself first without deadlocking.
  TypeInfo& info = Add(name, &Base::StaticType());
  // Only concrete, default-constructible components can be added by type; for other classes
  // addComponent stays empty and must be tested before calling.
  if constexpr (std::is_base_of_v<Component, T> && std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    info.addComponent = [](SceneObject& object) -> Component* { return object.template AddComponent<T>(); };
  }
  return TypeBuilder<T>(info);
}
