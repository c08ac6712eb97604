#pragma once
#include <stdexcept>
#include <string>

// A Lua error that left a protected call: the error's message and the Lua traceback at the point
// where it was raised. what() gives both, message first.
class ScriptError : public std::runtime_error {
 public:
  ScriptError(const std::string& message, const std::string& traceback)
      : std::runtime_error(traceback.empty() ? message : message + "\n" + traceback),
        message_(message),
        traceback_(traceback) {}

  const std::string& Message() const { return message_; }
  const std::string& Traceback() const { return traceback_; }

 private:
  std::string message_;
  std::string traceback_;
};
