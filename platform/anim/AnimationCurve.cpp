/*
 * Evaluates keyframe curves and converts them to and from text. The constructor refuses non-finite
 * numbers and sorts the keys, and EvaluateKeys relies on both. Text goes through the same
 * constructor, so a parsed curve obeys the same rules as one built in code.
 */
#include "platform/anim/AnimationCurve.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "platform/core/Errors.h"

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  for (const Keyframe& k : keys_) {
    if (!std::isfinite(k.time) || !std::isfinite(k.value) || !std::isfinite(k.inTangent) || !std::isfinite(k.outTangent)) {
      throw std::invalid_argument("curve keys must be finite numbers");
    }
  }
  // Stable, so keys sharing a time keep their given order; between the curve's ends such a pair
  // makes a step, and the later one counts from that time on.
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  identity_ = keys_.size() == 2 && keys_[0] == Keyframe{0, 0, 1, 1} && keys_[1] == Keyframe{1, 1, 1, 1};
}

AnimationCurve AnimationCurve::Identity() { return AnimationCurve({{0, 0, 1, 1}, {1, 1, 1, 1}}); }

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  // Equal times would divide by zero, and the constructor would refuse the resulting slope.
  const float slope = timeEnd == timeStart ? 0.0f : (valueEnd - valueStart) / (timeEnd - timeStart);
  return AnimationCurve({{timeStart, valueStart, 0, slope}, {timeEnd, valueEnd, slope, 0}});
}

float AnimationCurve::EvaluateKeys(float time) const {
  if (keys_.empty()) return 0;
  // NaN fails both end tests below and would make the search return end(), which must not be
  // dereferenced.
  if (std::isnan(time)) return keys_.front().value;
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // The time now lies strictly between the first and last key, so `next` has a key before it and
  // is not end().
  const auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                     [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& a = *(next - 1);
  const Keyframe& b = *next;
  const float dt = b.time - a.time;
  if (dt <= 0) return b.value;
  const float t = (time - a.time) / dt;
  const float t2 = t * t;
  const float t3 = t2 * t;
  const float h00 = 2 * t3 - 3 * t2 + 1;
  const float h10 = t3 - 2 * t2 + t;
  const float h01 = -2 * t3 + 3 * t2;
  const float h11 = t3 - t2;
  // Slopes are per unit of time, hence the factor dt. With flat keys (0, 0) and (2, 4), time 1
  // gives t = 0.5, h01 = 0.5 and the value 2.
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

AnimationCurve ValueTraits<AnimationCurve>::From(const Value& v) {
  const std::string& text = v.AsString();
  std::vector<Keyframe> keys;
  std::size_t start = 0;
  // Empty text gives a curve without keys, and one ';' after the last key is accepted because the
  // loop ends there.
  while (start < text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    float n[4];
    const char* p = text.data() + start;
    const char* last = text.data() + end;
    for (int i = 0; i < 4; ++i) {
      while (p < last && *p == ' ') ++p;
      auto [ptr, ec] = std::from_chars(p, last, n[i]);
      if (ec != std::errc() || (i < 3 && (ptr == last || *ptr != ',')) || (i == 3 && ptr != last)) {
        throw FormatError("a curve key must be four numbers \"time,value,in,out\": '" + text.substr(start, end - start) + "'");
      }
      p = ptr + 1;
    }
    keys.push_back({n[0], n[1], n[2], n[3]});
    start = end + 1;
  }
  try {
    return AnimationCurve(std::move(keys));
  } catch (const std::invalid_argument& e) {
    // from_chars also accepts "inf" and "nan"; the constructor refuses them, and callers get the
    // same error type as for malformed text.
    throw FormatError(e.what());
  }
}

Value ValueTraits<AnimationCurve>::To(const AnimationCurve& curve) {
  std::string text;
  for (const Keyframe& k : curve.keys()) {
    if (!text.empty()) text += ';';
    for (int i = 0; i < 4; ++i) {
      const float f = i == 0 ? k.time : i == 1 ? k.value : i == 2 ? k.inTangent : k.outTangent;
      char buffer[32];
      // Without a precision, to_chars writes the shortest text that reads back as the same float.
      auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, f);
      (void)ec;
      if (i > 0) text += ',';
      text.append(buffer, ptr);
    }
  }
  return Value(text);
}
