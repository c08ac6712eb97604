#pragma once
#include <map>
#include <string>

// The engine's base exception record: message, data, stack trace, help link and source, each an
// override point (script exception classes derive from it through an adapter).
class HostException {
 public:
  explicit HostException(std::string message = {}, std::string stackTrace = {})
      : message_(std::move(message)), stackTrace_(std::move(stackTrace)) {}
  virtual ~HostException() = default;

  virtual std::string Message() const { return message_; }
  virtual std::map<std::string, std::string> Data() const { return data_; }
  virtual const HostException* GetBaseException() const { return this; }
  virtual std::string StackTrace() const { return stackTrace_; }
  virtual std::string HelpLink() const { return helpLink_; }
  virtual void SetHelpLink(std::string value) { helpLink_ = std::move(value); }
  virtual std::string Source() const { return source_; }
  virtual void SetSource(std::string value) { source_ = std::move(value); }
  virtual std::string ToString() const { return "Exception: " + Message(); }

  void SetData(const std::string& key, std::string value) { data_[key] = std::move(value); }

 private:
  std::string message_, stackTrace_, helpLink_, source_;
  std::map<std::string, std::string> data_;
};

// The engine's exception reporting: one exception-level log line with the message, then source,
// help link and data when set; the stack trace as the line's trace.
void ReportException(const HostException& exception);
