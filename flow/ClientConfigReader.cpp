/*
 * Turns a configuration document into ClientParams fields. The text overload parses and passes the
 * result to the document overload, which checks for an object and then reads the strings before
 * the integers. String fields accept a value of any kind, while integer fields go through a strict
 * conversion that reports failure as none, which ReadInt32 turns into a FormatError naming the
 * key.
 */
#include "flow/ClientConfigReader.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/core/Errors.h"
#include "platform/core/JsonValue.h"

namespace {

// Held as 64-bit values so that range checks, and the negation of the lowest one, are done without
// overflow.
constexpr std::int64_t INT32_LOW = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t INT32_HIGH = std::numeric_limits<std::int32_t>::max();

// "[+|-]digits" with nothing around it; none when the text has another shape or leaves the range.
std::optional<std::int32_t> ParseDecimal(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Rejects both an empty text and a lone sign.
  if (i == text.size()) return std::nullopt;
  // Accumulates the magnitude; stops as soon as it passes the largest one allowed, so long runs
  // of digits cannot overflow.
  const std::int64_t limit = negative ? -INT32_LOW : INT32_HIGH;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    // Checked after every digit, so the value multiplied next is at most 2147483648 and its
    // tenfold fits easily in 64 bits. "2147483648" fails here on its last digit, while
    // "-2147483648" passes because its limit is one higher.
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::optional<std::int32_t> ToInt32(const JsonValue& value) {
  switch (value.GetKind()) {
    // A null that is present overwrites the field with 0, unlike an absent key, which leaves it
    // alone.
    case JsonValue::Kind::Null: return 0;
    case JsonValue::Kind::Boolean: return value.AsBoolean() ? 1 : 0;
    case JsonValue::Kind::Integer: {
      const std::int64_t i = value.AsInteger();
      if (i < INT32_LOW || i > INT32_HIGH) return std::nullopt;
      return static_cast<std::int32_t>(i);
    }
    case JsonValue::Kind::Fraction: {
      // nearbyint rounds halves to even in the default rounding mode, which nothing here changes.
      const double rounded = std::nearbyint(value.AsFraction());
      // Tests the rounded value: 2147483647.4 is accepted, 2147483647.5 rounds up to 2147483648
      // and is not. Written as a negated range so that NaN, for which every comparison is false,
      // is rejected too; converting it or an out-of-range value would be undefined.
      if (!(rounded >= static_cast<double>(INT32_LOW) && rounded <= static_cast<double>(INT32_HIGH))) {
        return std::nullopt;
      }
      return static_cast<std::int32_t>(rounded);
    }
    case JsonValue::Kind::String: return ParseDecimal(value.AsString());
    case JsonValue::Kind::List:
    case JsonValue::Kind::Dictionary: return std::nullopt;
  }
  return std::nullopt;
}

void ReadString(const JsonValue& document, const char* key, std::optional<std::string>& field) {
  const JsonValue* value = document.Find(key);
  if (value == nullptr) return;
  field = value->IsString() ? std::optional<std::string>(value->AsString()) : std::nullopt;
}

void ReadInt32(const JsonValue& document, const char* key, std::int32_t& field) {
  const JsonValue* value = document.Find(key);
  if (value == nullptr) return;
  const std::optional<std::int32_t> converted = ToInt32(*value);
  // Throws before the assignment, so the field at fault keeps its old value.
  if (!converted) {
    throw FormatError(std::string("client configuration: \"") + key +
                      "\" must be a 32-bit integer, a number that rounds to one, a string of decimal digits, "
                      "a boolean or null, not " +
                      value->Describe());
  }
  field = *converted;
}

}  // namespace

void ClientConfigReader::Apply(std::string_view text, ClientParams& params) {
  JsonValue document;
  // Only the parse is wrapped to add the prefix; errors from the other overload already name their
  // source.
  try {
    document = JsonValue::Parse(text);
  } catch (const FormatError& error) {
    throw FormatError(std::string("client configuration: ") + error.what());
  }
  Apply(document, params);
}

void ClientConfigReader::Apply(const JsonValue& document, ClientParams& params) {
  if (!document.IsDictionary()) {
    throw FormatError(std::string("client configuration must be a JSON object, not ") +
                      JsonValue::KindName(document.GetKind()));
  }
  ReadString(document, "ConfigList", params.ConfigList);
  ReadString(document, "CenterServerURL", params.CenterServerURL);
  ReadString(document, "AppVersion", params.AppVersion);
  ReadString(document, "ServerList", params.ServerList);
  ReadInt32(document, "Platform", params.Platform);
  ReadInt32(document, "Channel", params.Channel);
}
