#pragma once
// The one result type for predictable failures (a missing file, a refused setting, a failed
// transfer option): a value or the error text the edge shows. Exceptions stay for script errors
// and broken invariants; reading the value of a failure is one of those.
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

// The error half of a Result; converts to any Result<T>.
struct Failure {
  std::string text;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure.text)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    Require();
    return std::get<0>(state_);
  }
  const T& value() const& {
    Require();
    return std::get<0>(state_);
  }
  T&& value() && {
    Require();
    return std::get<0>(std::move(state_));
  }
  // The text of a failure; empty when the result holds a value.
  const std::string& error() const {
    static const std::string kNone;
    return ok() ? kNone : std::get<1>(state_);
  }

 private:
  void Require() const {
    if (!ok()) throw std::logic_error("value() of a failed result: " + std::get<1>(state_));
  }
  std::variant<T, std::string> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : error_(std::move(failure.text)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  void value() const {
    if (error_) throw std::logic_error("value() of a failed result: " + *error_);
  }
  const std::string& error() const {
    static const std::string kNone;
    return error_ ? *error_ : kNone;
  }

 private:
  std::optional<std::string> error_;
};
