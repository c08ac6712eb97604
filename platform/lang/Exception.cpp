/*
 * Builds an exception's texts through its virtual members, so an override of Message or StackTrace
 * shows up in ToString as well.
 */
#include "platform/lang/Exception.h"

std::string Exception::Message() const { return message_.empty() ? DefaultMessage() : message_; }

std::shared_ptr<Exception> Exception::GetBaseException() {
  // Null when no shared_ptr owns this exception, and that null is the result if there is no inner
  // one.
  std::shared_ptr<Exception> innermost = weak_from_this().lock();
  for (std::shared_ptr<Exception> next = inner_; next; next = next->InnerException()) innermost = next;
  return innermost;
}

std::string Exception::ToString() const {
  std::string text = TypeName() + ": " + Message();
  const std::string trace = StackTrace();
  if (!trace.empty()) text += "\n" + trace;
  return text;
}
