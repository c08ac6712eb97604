/*
 * Gives each supported C++ type a pair of static functions: From unboxes a Value into the type and
 * To boxes it again. A specialization is chosen at compile time, normally through ValueTraitsOf.
 * The kind checks sit in the Value accessors that From calls, and the specializations add what
 * their type needs, such as nil handling or a downcast.
 */
#pragma once
// Conversions between C++ parameter/field types and the boxed Value, used by the type registry's
// method and field bindings.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/core/Errors.h"
#include "platform/core/Handle.h"
#include "platform/core/Value.h"

// Declared but not defined, so a type without a specialization fails to compile. The second
// parameter carries the enable_if conditions below.
template <class T, class = void>
struct ValueTraits;

template <>
struct ValueTraits<Value> {
  static Value From(const Value& v) { return v; }
  static Value To(const Value& v) { return v; }
};

template <>
struct ValueTraits<bool> {
  static bool From(const Value& v) { return v.AsBoolean(); }
  static Value To(bool b) { return Value(b); }
};

template <class T>
struct ValueTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static T From(const Value& v) {
    const std::int64_t i = v.AsInteger();
    if constexpr (sizeof(T) < sizeof(std::int64_t) || std::is_unsigned_v<T>) {
      if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (std::is_signed_v<T> && i > static_cast<std::int64_t>(std::numeric_limits<T>::max()))) {
        throw ArgumentOutOfRangeError("integer " + std::to_string(i) + " is out of range");
      }
    }
    return static_cast<T>(i);
  }
  static Value To(T t) { return Value(static_cast<std::int64_t>(t)); }
};

template <class T>
struct ValueTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
  static T From(const Value& v) { return static_cast<T>(v.AsInteger()); }
  static Value To(T t) { return Value(static_cast<std::int64_t>(t)); }
};

template <class T>
struct ValueTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static T From(const Value& v) { return static_cast<T>(v.AsNumber()); }
  static Value To(T t) { return Value(static_cast<double>(t)); }
};

template <>
struct ValueTraits<std::string> {
  // Nil reads as an empty string here; the optional specialization below keeps the two apart.
  static std::string From(const Value& v) { return v.IsNil() ? std::string() : v.AsString(); }
  static Value To(const std::string& s) { return Value(s); }
};

template <>
struct ValueTraits<std::optional<std::string>> {
  static std::optional<std::string> From(const Value& v) {
    if (v.IsNil()) return std::nullopt;
    return v.AsString();
  }
  static Value To(const std::optional<std::string>& s) { return Value(s); }
};

template <>
struct ValueTraits<Bytes> {
  static Bytes From(const Value& v) { return v.AsBytes(); }
  static Value To(const Bytes& b) { return Value(b); }
};

template <class T>
struct ValueTraits<Handle<T>> {
  static Handle<T> From(const Value& v) {
    Handle<Object> h = v.AsObject();
    if (!h) return {};
    Handle<T> typed = h.template As<T>();
    // Nil has already returned an empty handle, so an empty result here means an object of another
    // type.
    if (!typed) throw InvalidCastError("the object is not of the expected type");
    return typed;
  }
  static Value To(const Handle<T>& h) { return Value(Handle<Object>(h)); }
};

template <class T>
struct ValueTraits<T*, std::enable_if_t<std::is_base_of_v<Object, T>>> {
  // Works through the Handle conversion, so an object of the wrong type throws instead of giving a
  // null pointer.
  static T* From(const Value& v) { return ValueTraits<Handle<T>>::From(v).get(); }
  static Value To(T* t) { return Value(Handle<Object>(t)); }
};

// The reference is removed first because remove_cv has no effect on a reference type: const
// std::string& becomes const std::string, then std::string.
template <class T>
using ValueTraitsOf = ValueTraits<std::remove_cv_t<std::remove_reference_t<T>>>;
