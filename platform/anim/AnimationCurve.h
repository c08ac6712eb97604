#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ValueTraits.h"

struct Keyframe {
  float time = 0, value = 0, inTangent = 0, outTangent = 0;
  bool operator==(const Keyframe&) const = default;
};

// A curve through keyframes with cubic Hermite segments between them (each key's in and out
// slopes); before the first key and after the last the curve holds the end value.
class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys are sorted by time; std::invalid_argument for a non-finite number.
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // Through (0, 0) and (1, 1) with slope 1 at both ends: every value of 0..1 maps to itself.
  static AnimationCurve Identity();
  static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);

  // 0 for a curve without keys.
  float Evaluate(float time) const {
    // Tweens evaluate the identity every frame: answered without the segment search.
    if (identity_) return time < 0 ? 0.0f : (time > 1 ? 1.0f : (time == time ? time : 0.0f));
    return EvaluateKeys(time);
  }
  const std::vector<Keyframe>& keys() const { return keys_; }
  bool operator==(const AnimationCurve& other) const { return keys_ == other.keys_; }

 private:
  float EvaluateKeys(float time) const;
  std::vector<Keyframe> keys_;
  bool identity_ = false;  // the keys are exactly Identity()'s
};

// Boxed as text: keys separated by ';', each "time,value,inTangent,outTangent".
template <>
struct ValueTraits<AnimationCurve> {
  static AnimationCurve From(const Value& v);
  static Value To(const AnimationCurve& curve);
};

// An optional curve: nil is none.
template <>
struct ValueTraits<std::optional<AnimationCurve>> {
  static std::optional<AnimationCurve> From(const Value& v) {
    if (v.IsNil()) return std::nullopt;
    return ValueTraits<AnimationCurve>::From(v);
  }
  static Value To(const std::optional<AnimationCurve>& curve) {
    return curve ? ValueTraits<AnimationCurve>::To(*curve) : Value();
  }
};
