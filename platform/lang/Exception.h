#pragma once
// The engine's exception object: what script code and host code raise and report. Its members
// are virtual so a script exception class can override them (through the exception adapter).
#include <map>
#include <memory>
#include <string>

class Exception : public std::enable_shared_from_this<Exception> {
 public:
  Exception() = default;
  explicit Exception(std::string message, std::shared_ptr<Exception> inner = nullptr)
      : message_(std::move(message)), inner_(std::move(inner)) {}
  virtual ~Exception() = default;

  virtual std::string Message() const;
  // Extra facts about the failure, by key.
  virtual std::map<std::string, std::string> Data() const { return data_; }
  // The innermost exception of the chain of inner exceptions; this one when it has none.
  virtual std::shared_ptr<Exception> GetBaseException();
  virtual std::string StackTrace() const { return stackTrace_; }
  virtual std::string HelpLink() const { return helpLink_; }
  virtual void SetHelpLink(std::string value) { helpLink_ = std::move(value); }
  virtual std::string Source() const { return source_; }
  virtual void SetSource(std::string value) { source_ = std::move(value); }
  // "<type name>: <message>", then the stack trace on the next line when there is one.
  virtual std::string ToString() const;

  std::shared_ptr<Exception> InnerException() const { return inner_; }
  void SetDataEntry(const std::string& key, std::string value) { data_[key] = std::move(value); }
  // Recorded where the exception is raised (a script traceback, a host location).
  void SetStackTrace(std::string trace) { stackTrace_ = std::move(trace); }

 protected:
  virtual std::string TypeName() const { return "Exception"; }
  virtual std::string DefaultMessage() const { return "Exception of type 'Exception' was thrown."; }

 private:
  std::string message_;
  std::shared_ptr<Exception> inner_;
  std::map<std::string, std::string> data_;
  std::string stackTrace_, helpLink_, source_;
};

// A failed input or output operation.
class IOException : public Exception {
 public:
  using Exception::Exception;

 protected:
  std::string TypeName() const override { return "IOException"; }
  std::string DefaultMessage() const override { return "I/O error occurred."; }
};
