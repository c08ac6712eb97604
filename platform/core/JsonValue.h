#pragma once
// Read-only view of a parsed JSON document. Copies share the parsed tree, so passing values around
// is cheap; a value keeps its part of the tree alive on its own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class JsonValue {
 public:
  enum class Kind { Null, Boolean, Integer, Fraction, String, List, Dictionary };

  using Member = std::pair<std::string, JsonValue>;

  // Documents nested deeper than this are rejected, so hostile input cannot exhaust the stack
  // while the tree is taken apart again.
  static constexpr std::size_t MAX_DEPTH = 512;

  // A JSON null.
  JsonValue() = default;
  JsonValue(const JsonValue&) = default;
  JsonValue& operator=(const JsonValue&) = default;
  // A moved-from value is null, never a container that has lost its tree.
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(JsonValue&& other) noexcept;

  // Parses one complete JSON text (a leading UTF-8 byte order mark is skipped, nothing may follow
  // the value). Throws FormatError with the parser's position when the text is not JSON, holds a
  // number that does not fit a double, or is nested deeper than MAX_DEPTH.
  //
  // Numbers written without fraction or exponent that fit int64_t are Integer; every other number
  // is Fraction, including integers above INT64_MAX or below INT64_MIN (they become the nearest
  // double instead of wrapping). Strings must be valid UTF-8. When a key repeats inside one object
  // the last value wins and keeps the position of the key's first occurrence.
  static JsonValue Parse(std::string_view text);

  Kind GetKind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  bool IsBoolean() const { return kind_ == Kind::Boolean; }
  bool IsInteger() const { return kind_ == Kind::Integer; }
  bool IsFraction() const { return kind_ == Kind::Fraction; }
  bool IsNumber() const { return IsInteger() || IsFraction(); }
  bool IsString() const { return kind_ == Kind::String; }
  bool IsList() const { return kind_ == Kind::List; }
  bool IsDictionary() const { return kind_ == Kind::Dictionary; }

  // Each accessor throws InvalidCastError when the value is of another kind.
  bool AsBoolean() const;
  std::int64_t AsInteger() const;
  double AsFraction() const;
  // Either number kind as a double; integers beyond 2^53 lose precision.
  double AsNumber() const;
  const std::string& AsString() const;

  // Number of elements of a list or members of a dictionary.
  std::size_t Size() const;
  // Element of a list; IndexOutOfRangeError past the end.
  const JsonValue& At(std::size_t index) const;
  const std::vector<JsonValue>& Elements() const;
  // Member of a dictionary by exact (case-sensitive) key, or nullptr when absent. The pointer
  // stays valid as long as this value or a copy of it is alive.
  const JsonValue* Find(std::string_view key) const;
  // Members of a dictionary in document order.
  const std::vector<Member>& Members() const;

  // "a string", "an integer", ... for messages.
  static const char* KindName(Kind kind);
  // Short form of the value for error messages: scalars as JSON text (long strings cut short),
  // containers by kind only.
  std::string Describe() const;

 private:
  struct Tree;
  class Builder;

  [[noreturn]] void ThrowWrongKind(Kind wanted) const;

  Kind kind_ = Kind::Null;
  union {
    bool boolean_;
    std::int64_t integer_;
    double fraction_;
  } scalar_{};
  // Set for strings, lists and dictionaries; immutable once built.
  std::shared_ptr<const Tree> tree_;
};
