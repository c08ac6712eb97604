#pragma once
// The engine's exception reporting: one error-level log entry per exception with everything it
// knows about itself, read through its (possibly script-overridden) members.
#include <string>

class Exception;

class ExceptionReporter {
 public:
  // The report's text: the exception's text conversion, then message, stack trace, source, help
  // link and data, one per line (empty ones left out), then the innermost exception's text.
  static std::string Describe(Exception& exception);
  // Writes Describe() as an exception log entry with the stack trace.
  static void Report(Exception& exception);
};
