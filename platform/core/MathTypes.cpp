/*
 * Converts between Euler angles in degrees and quaternions.
 */
#include "platform/core/MathTypes.h"

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979f;
// fmod keeps the sign of its input, so negative remainders are shifted up: -450 becomes -90, then
// 270.
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  return d < 0 ? d + 360.0f : d;
}
}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  const float hx = xDeg * kDegToRad * 0.5f, hy = yDeg * kDegToRad * 0.5f, hz = zDeg * kDegToRad * 0.5f;
  const Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
  const Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
  const Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
  // The rightmost factor acts first when the product rotates a vector, which gives the z, x, y
  // order.
  return qy * qx * qz;
}

Vector3 Quaternion::EulerAngles() const {
  // Inverse of Euler(): pitch from the z-x-y order, clamped at the poles.
  const float sinX = 2.0f * (w * x - y * z);
  float ax;
  // Rounding can push the sine slightly past 1, where asin would return NaN.
  if (std::fabs(sinX) >= 1.0f) {
    ax = std::copysign(90.0f, sinX);
  } else {
    ax = std::asin(sinX) * kRadToDeg;
  }
  const float ay = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y)) * kRadToDeg;
  const float az = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z)) * kRadToDeg;
  return {Wrap360(ax), Wrap360(ay), Wrap360(az)};
}
