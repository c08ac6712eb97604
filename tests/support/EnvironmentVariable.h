#pragma once
// Sets or clears an environment variable for one test and puts the old state back.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace test_support {

class EnvironmentVariable {
 public:
  explicit EnvironmentVariable(std::string name, std::optional<std::string> value = std::nullopt)
      : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    Assign(value);
  }
  ~EnvironmentVariable() { Assign(old_); }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  void Assign(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace test_support
