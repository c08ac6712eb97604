#pragma once
// Script exception classes: a script class derived from Exception (or IOException) gets a real
// host exception whose members run the script overrides (Message, Data, GetBaseException,
// StackTrace, HelpLink/SetHelpLink, Source/SetSource, ToString) or the host behaviour.
#include "platform/script/OverrideRecord.h"
#include "script/adapters/AdaptedTypes.h"

// One adapter object class per host exception class E; the records are per instantiation.
template <class E>
class ExceptionAdapterObject final : public E, public InstanceLink {
 public:
  ExceptionAdapterObject() = default;
  explicit ExceptionAdapterObject(ScriptDomain& domain) : InstanceLink(domain) {}

  std::string Message() const override;
  std::map<std::string, std::string> Data() const override;
  std::shared_ptr<Exception> GetBaseException() override;
  std::string StackTrace() const override;
  std::string HelpLink() const override;
  void SetHelpLink(std::string value) override;
  std::string Source() const override;
  void SetSource(std::string value) override;
  std::string ToString() const override;
};

class ExceptionAdapter final : public ObjectAdapterOf<ExceptionAdapterObject<Exception>> {
 public:
  const char* Name() const override { return "ExceptionAdapter"; }
  const TypeInfo& AdaptedType() const override { return AdaptedTypeInfo<Exception>(); }
  std::string AdaptorTypeName() const override { return "ExceptionAdapter.Adapter"; }
};

class IOExceptionAdapter final : public ObjectAdapterOf<ExceptionAdapterObject<IOException>> {
 public:
  const char* Name() const override { return "IOExceptionAdapter"; }
  const TypeInfo& AdaptedType() const override { return AdaptedTypeInfo<IOException>(); }
  std::string AdaptorTypeName() const override { return "IOExceptionAdapter.Adapter"; }
};
