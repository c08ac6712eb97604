/*
 * Turns an exception into one multi-line text and logs it, reading it through its virtual members
 * so that overrides are reported.
 */
#include "platform/lang/ExceptionReporter.h"

#include "platform/core/Log.h"
#include "platform/lang/Exception.h"

std::string ExceptionReporter::Describe(Exception& e) {
  std::string text = e.ToString();
  text += "\nmessage: " + e.Message();
  const std::string trace = e.StackTrace();
  if (!trace.empty()) text += "\nstack trace: " + trace;
  const std::string source = e.Source();
  if (!source.empty()) text += "\nsource: " + source;
  const std::string help = e.HelpLink();
  if (!help.empty()) text += "\nhelp link: " + help;
  const auto data = e.Data();
  if (!data.empty()) {
    text += "\ndata:";
    for (const auto& [key, value] : data) text += " " + key + "=" + value + ";";
    // Drops the last semicolon: entries a=1 and b=2 read "data: a=1; b=2".
    text.pop_back();
  }
  // The innermost cause, when it is another exception.
  std::shared_ptr<Exception> base = e.GetBaseException();
  // GetBaseException may return null or this same exception; neither adds anything to the report,
  // so both are skipped.
  if (base && base.get() != &e) text += "\ninnermost: " + base->ToString();
  return text;
}

void ExceptionReporter::Report(Exception& exception) { Log::Exception(Describe(exception), exception.StackTrace()); }
