/*
 * Holds four integer margins and converts them to and from the four-number text that a Value
 * carries.
 */
#pragma once
#include <cmath>

#include "platform/core/ValueTraits.h"
#include "platform/ui/UIValueText.h"

// Integer margins of a rect (padding of a list's content), in canvas pixels.
struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
  bool operator==(const RectOffset&) const = default;
};

// Boxed as "left,right,top,bottom".
template <>
struct ValueTraits<RectOffset> {
  static RectOffset From(const Value& v) {
    const auto n = UIValueText::Parse(v, 4, "margin record");
    for (float f : n) {
      // 2.5 fails because trunc gives 2, and NaN fails because it differs from itself. Infinity
      // passes that test and is stopped by the bound, which also keeps the casts below within int
      // range.
      if (f != std::trunc(f) || std::fabs(f) > 1e9f) throw FormatError("margins must be whole numbers");
    }
    return {static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2]), static_cast<int>(n[3])};
  }
  static Value To(const RectOffset& r) {
    return Value(UIValueText::Format({static_cast<float>(r.left), static_cast<float>(r.right),
                                      static_cast<float>(r.top), static_cast<float>(r.bottom)}));
  }
};
