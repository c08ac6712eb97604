#include "tools/FaultPlan.h"

#include <charconv>
#include <utility>

namespace {

// All of `text` as a decimal number without sign.
std::optional<std::size_t> Number(std::string_view text) {
  std::size_t value = 0;
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits "REST:DIGITS" at its last colon; nothing when the text does not end that way.
std::optional<std::pair<std::string_view, std::size_t>> SplitLastNumber(std::string_view text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto number = Number(text.substr(colon + 1));
  if (!number) return std::nullopt;
  return std::make_pair(text.substr(0, colon), *number);
}

}  // namespace

std::optional<std::string> FaultPlan::AddFail(std::string_view text) {
  const auto last = SplitLastNumber(text);
  if (!last) return "'" + std::string(text) + "' is not PATH:N or PATH:N:STATUS";
  Fault fault;
  std::string_view path = last->first;
  std::size_t number = last->second;
  // With two numbers at the end the second one is the status; a path whose own last segment
  // ends in ":digits" therefore needs the status written out.
  if (const auto first = SplitLastNumber(last->first)) {
    path = first->first;
    number = first->second;
    if (last->second < 400 || last->second > 599) {
      return "'" + std::string(text) + "': STATUS must be an HTTP error status, 400 to 599";
    }
    fault.status = static_cast<int>(last->second);
  }
  return Add(std::string(path), number, fault);
}

std::optional<std::string> FaultPlan::AddDrop(std::string_view text) {
  const auto last = SplitLastNumber(text);
  if (!last) return "'" + std::string(text) + "' is not PATH:N";
  return Add(std::string(last->first), last->second, Fault{Fault::Kind::kDrop, 0});
}

std::optional<std::string> FaultPlan::Add(std::string path, std::size_t number, Fault fault) {
  if (path.empty() || path.front() != '/') return "the path '" + path + "' does not start with '/'";
  if (number == 0) return "requests of " + path + " are counted from 1";
  if (!faults_[path].emplace(number, fault).second) {
    return "request " + std::to_string(number) + " of " + path + " already has a fault";
  }
  counts_.emplace(std::move(path), 0);
  return std::nullopt;
}

FaultPlan::Request FaultPlan::Count(const std::string& path) {
  const auto count = counts_.find(path);
  if (count == counts_.end()) return {};
  Request request;
  request.number = ++count->second;
  const auto& planned = faults_.at(path);
  if (const auto it = planned.find(request.number); it != planned.end()) request.fault = it->second;
  return request;
}
