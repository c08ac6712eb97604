/*
 * Reads a boxed value as a concrete type and compares two boxed values. Each accessor looks into
 * the variant data_ with std::get_if and, when it finds nothing it can use, calls WrongKind, which
 * throws InvalidCastError. Integers and numbers convert into each other and nil converts to an
 * empty object handle; elsewhere the kind must match exactly. Equality calls the accessors only
 * once both kinds agree, so they cannot throw there.
 */
#include "platform/core/Value.h"

#include <cmath>
#include <limits>

#include "platform/core/Errors.h"

namespace {
// Being [[noreturn]], it lets the accessors below end without a return value.
[[noreturn]] void WrongKind(Value::Kind have, const char* want) {
  throw InvalidCastError(std::string("cannot use a value of kind ") + Value::KindName(have) + " as " + want);
}
}  // namespace

const char* Value::KindName(Kind kind) {
  switch (kind) {
    case Kind::Nil: return "nil";
    case Kind::Boolean: return "boolean";
    case Kind::Integer: return "integer";
    case Kind::Number: return "number";
    case Kind::String: return "string";
    case Kind::Bytes: return "bytes";
    case Kind::Object: return "object";
    case Kind::Script: return "script value";
    case Kind::Record: return "record";
  }
  return "unknown";
}

bool Value::AsBoolean() const {
  if (auto* b = std::get_if<bool>(&data_)) return *b;
  WrongKind(kind(), "boolean");
}

std::int64_t Value::AsInteger() const {
  if (auto* i = std::get_if<std::int64_t>(&data_)) return *i;
  // A whole number such as 3.0 gives 3, while 3.5, NaN, the infinities and 2^63 throw, because
  // casting a double outside the integer range is undefined behaviour.
  if (auto* d = std::get_if<double>(&data_)) {
    // 2^63 is exactly representable, so the range test is exact.
    if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -9223372036854775808.0 && *d < 9223372036854775808.0) {
      return static_cast<std::int64_t>(*d);
    }
    throw InvalidCastError("number has no integer representation");
  }
  WrongKind(kind(), "integer");
}

double Value::AsNumber() const {
  if (auto* d = std::get_if<double>(&data_)) return *d;
  // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
  if (auto* i = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*i);
  WrongKind(kind(), "number");
}

const std::string& Value::AsString() const {
  if (auto* s = std::get_if<std::string>(&data_)) return *s;
  WrongKind(kind(), "string");
}

const Bytes& Value::AsBytes() const {
  if (auto* b = std::get_if<Bytes>(&data_)) return *b;
  WrongKind(kind(), "bytes");
}

Handle<Object> Value::AsObject() const {
  if (auto* h = std::get_if<Handle<Object>>(&data_)) return *h;
  if (IsNil()) return {};
  WrongKind(kind(), "object");
}

const std::shared_ptr<ScriptValue>& Value::AsScript() const {
  if (auto* s = std::get_if<std::shared_ptr<ScriptValue>>(&data_)) return *s;
  WrongKind(kind(), "script value");
}

const std::shared_ptr<BoxedRecord>& Value::AsRecord() const {
  if (auto* r = std::get_if<std::shared_ptr<BoxedRecord>>(&data_)) return *r;
  WrongKind(kind(), "record");
}

bool Value::operator==(const Value& other) const {
  // Compared before any conversion, so Integer 3 and Number 3.0 are unequal although AsNumber
  // reads both as 3.0.
  if (kind() != other.kind()) return false;
  switch (kind()) {
    case Kind::Nil: return true;
    case Kind::Boolean: return AsBoolean() == other.AsBoolean();
    case Kind::Integer: return AsInteger() == other.AsInteger();
    case Kind::Number: return AsNumber() == other.AsNumber();
    case Kind::String: return AsString() == other.AsString();
    case Kind::Bytes: return AsBytes() == other.AsBytes();
    case Kind::Object: return AsObject() == other.AsObject();
    // Scripts and records compare by shared pointer, so two separately boxed copies of equal
    // records differ.
    case Kind::Script: return AsScript() == other.AsScript();
    case Kind::Record: return AsRecord() == other.AsRecord();
  }
  return false;
}
