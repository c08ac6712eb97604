#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <variant>
#include <vector>

#include "platform/core/Handle.h"

// Byte arrays travel apart from strings so that a script string is a host string unless a
// parameter asks for bytes.
struct Bytes {
  std::vector<std::uint8_t> data;
  bool operator==(const Bytes&) const = default;
};

// A value owned by the script host (a table, a function). The host derives from it; the core only
// carries it around.
class ScriptValue {
 public:
  virtual ~ScriptValue() = default;
};

// A host record handed to script code by value (a received message, a heartbeat reply). The script
// host finds the record's binding by its C++ type.
class BoxedRecord {
 public:
  virtual ~BoxedRecord() = default;
  virtual std::type_index RecordType() const = 0;
};

template <class T>
class Boxed final : public BoxedRecord {
 public:
  explicit Boxed(T record) : value(std::move(record)) {}
  std::type_index RecordType() const override { return typeid(T); }
  T value;
};

// The one boxed value of the platform: what messages by name, designer fields, boxed callback
// arguments and script calls exchange.
class Value {
 public:
  enum class Kind { Nil, Boolean, Integer, Number, String, Bytes, Object, Script, Record };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  Value(int v) : data_(static_cast<std::int64_t>(v)) {}
  Value(std::int64_t v) : data_(v) {}
  Value(double v) : data_(v) {}
  Value(float v) : data_(static_cast<double>(v)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::optional<std::string> s) {
    if (s) data_ = std::move(*s);
  }
  Value(Bytes b) : data_(std::move(b)) {}
  Value(Handle<Object> h) : data_(std::move(h)) {}
  Value(std::shared_ptr<ScriptValue> s) : data_(std::move(s)) {}
  Value(std::shared_ptr<BoxedRecord> r) : data_(std::move(r)) {}

  // Boxes a copy of a host record.
  template <class T>
  static Value Box(T record) {
    return Value(std::shared_ptr<BoxedRecord>(std::make_shared<Boxed<T>>(std::move(record))));
  }

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool IsNil() const { return kind() == Kind::Nil; }

  // Each accessor throws InvalidCastError naming both kinds when the value is of another kind.
  bool AsBoolean() const;
  std::int64_t AsInteger() const;  // integers, and numbers with no fractional part
  double AsNumber() const;         // numbers and integers
  const std::string& AsString() const;
  const Bytes& AsBytes() const;
  Handle<Object> AsObject() const;  // nil gives an empty handle
  const std::shared_ptr<ScriptValue>& AsScript() const;
  const std::shared_ptr<BoxedRecord>& AsRecord() const;
  // The boxed record when it is a T, else nullptr (any other kind included).
  template <class T>
  const T* RecordAs() const {
    auto* r = std::get_if<std::shared_ptr<BoxedRecord>>(&data_);
    if (r == nullptr || *r == nullptr || (*r)->RecordType() != typeid(T)) return nullptr;
    return &static_cast<const Boxed<T>&>(**r).value;
  }

  static const char* KindName(Kind kind);
  bool operator==(const Value& other) const;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, Handle<Object>,
               std::shared_ptr<ScriptValue>, std::shared_ptr<BoxedRecord>>
      data_;
};
