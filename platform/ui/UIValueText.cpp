/*
 * Converts float lists to comma-separated text and back; Parse accepts a text only as a whole,
 * with exactly the expected count.
 */
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Errors.h"
#include "platform/ui/UIValueText.h"

std::vector<float> UIValueText::Parse(const Value& value, std::size_t count, const char* what) {
  const std::string& text = value.AsString();
  std::vector<float> numbers;
  const char* p = text.c_str();
  for (;;) {
    char* end = nullptr;
    errno = 0;
    const float f = std::strtof(p, &end);
    // A trailing comma, as in "1,2,", leaves strtof nothing to read, so end equals p. Overflow
    // such as 1e99 sets ERANGE, while "inf" and "nan" parse without an error and need the isfinite
    // check.
    if (end == p || errno == ERANGE || !std::isfinite(f)) break;
    numbers.push_back(f);
    while (*end == ' ') ++end;
    if (*end == '\0') {
      if (numbers.size() == count) return numbers;
      break;
    }
    if (*end != ',') break;
    p = end + 1;
  }
  throw FormatError("'" + text + "' is not a " + what + ": expected " + std::to_string(count) +
                    " finite numbers separated by commas");
}

std::string UIValueText::Format(const std::vector<float>& numbers) {
  std::string out;
  for (float f : numbers) {
    if (!out.empty()) out += ',';
    char buffer[32];
    // Nine significant digits are enough to read the same float back: 0.1f is written as
    // 0.100000001.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(f));
    out += buffer;
  }
  return out;
}
