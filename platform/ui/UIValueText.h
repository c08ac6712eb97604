#pragma once
// Boxed forms of the geometry value types used as designer fields: numbers separated by commas
// ("1,0.5,0,1" for a colour), so script code and designer tools can read and write them as text.
#include <string>
#include <vector>

#include "platform/core/MathTypes.h"
#include "platform/core/ValueTraits.h"
#include "platform/ui/UIGeometry.h"

class UIValueText {
 public:
  // FormatError naming the text unless it is exactly `count` finite numbers separated by commas.
  static std::vector<float> Parse(const Value& value, std::size_t count, const char* what);
  static std::string Format(const std::vector<float>& numbers);
};

template <>
struct ValueTraits<Color> {
  static Color From(const Value& v) {
    const auto n = UIValueText::Parse(v, 4, "colour");
    return {n[0], n[1], n[2], n[3]};
  }
  static Value To(const Color& c) { return Value(UIValueText::Format({c.r, c.g, c.b, c.a})); }
};

template <>
struct ValueTraits<Vector2> {
  static Vector2 From(const Value& v) {
    const auto n = UIValueText::Parse(v, 2, "two-component vector");
    return {n[0], n[1]};
  }
  static Value To(const Vector2& p) { return Value(UIValueText::Format({p.x, p.y})); }
};

template <>
struct ValueTraits<Vector3> {
  static Vector3 From(const Value& v) {
    const auto n = UIValueText::Parse(v, 3, "three-component vector");
    return {n[0], n[1], n[2]};
  }
  static Value To(const Vector3& p) { return Value(UIValueText::Format({p.x, p.y, p.z})); }
};

template <>
struct ValueTraits<Vector4> {
  static Vector4 From(const Value& v) {
    const auto n = UIValueText::Parse(v, 4, "four-component vector");
    return {n[0], n[1], n[2], n[3]};
  }
  static Value To(const Vector4& p) { return Value(UIValueText::Format({p.x, p.y, p.z, p.w})); }
};
