#include "platform/web/ByteRange.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// All of `text` as digits; nothing for an empty text, a sign or an overflow.
std::optional<std::uint64_t> Digits(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool IsBytesUnit(std::string_view unit) {
  static constexpr std::string_view BYTES = "bytes";
  return unit.size() == BYTES.size() &&
         std::equal(unit.begin(), unit.end(), BYTES.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

ByteRange ByteRange::Parse(std::string_view header, std::uint64_t size) {
  const ByteRange whole(Kind::kWhole, 0, 0);
  const ByteRange unsatisfiable(Kind::kUnsatisfiable, 0, 0);
  const std::size_t equals = header.find('=');
  if (equals == std::string_view::npos || !IsBytesUnit(Trim(header.substr(0, equals)))) return whole;
  const std::string_view wanted = Trim(header.substr(equals + 1));
  if (wanted.find(',') != std::string_view::npos) return whole;
  const std::size_t dash = wanted.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view from = Trim(wanted.substr(0, dash));
  const std::string_view to = Trim(wanted.substr(dash + 1));

  if (from.empty()) {  // "-N": the last N bytes
    const auto suffix = Digits(to);
    if (!suffix) return whole;
    if (*suffix == 0 || size == 0) return unsatisfiable;
    return ByteRange(Kind::kPart, size - std::min(*suffix, size), size - 1);
  }
  const auto first = Digits(from);
  if (!first) return whole;
  std::uint64_t last = UINT64_MAX;  // "N-": to the end
  if (!to.empty()) {
    const auto given = Digits(to);
    if (!given || *given < *first) return whole;
    last = *given;
  }
  if (*first >= size) return unsatisfiable;
  return ByteRange(Kind::kPart, *first, std::min(last, size - 1));
}
