/*
 * Binds a script method, looked up by name and parameter count, to host calls. The constructor
 * resolves it and sizes the argument array; each Run overload fills the leading slots and invokes
 * it.
 */
#include "script/ILStaticMethod.h"

#include "platform/core/Errors.h"

ILStaticMethod::ILStaticMethod(std::shared_ptr<ScriptDomain> domain, const std::string& typeName,
                               const std::string& methodName, int paramCount)
    : domain_(std::move(domain)) {
  // Checked before the resize, where -1 cast to size_t would ask for an enormous array.
  if (paramCount < 0) throw ArgumentOutOfRangeError("a parameter count cannot be negative");
  const ScriptType* type = domain_->FindType(typeName);
  if (type == nullptr) throw NullReferenceError("the script module has no type '" + typeName + "'");
  mMethod = domain_->FindMethod(*type, methodName, paramCount);
  param.resize(static_cast<std::size_t>(paramCount));
}

void ILStaticMethod::Run() { domain_->Invoke(mMethod, param); }

void ILStaticMethod::Run(const Value& a) {
  // With two parameters only slot 0 is replaced, so slot 1 still passes its earlier value.
  if (param.empty()) throw IndexOutOfRangeError("index 0 is out of range for a method without parameters");
  param[0] = a;
  domain_->Invoke(mMethod, param);
}

void ILStaticMethod::Run(const Value& a, const Value& b) {
  if (param.size() < 2) {
    // Like any array store, the first entry is written before the second one fails.
    if (!param.empty()) param[0] = a;
    // The size is also the first missing index: one parameter reports index 1, none reports index
    // 0.
    throw IndexOutOfRangeError("index " + std::to_string(param.size()) + " is out of range for a method with " +
                               std::to_string(param.size()) + " parameters");
  }
  param[0] = a;
  param[1] = b;
  domain_->Invoke(mMethod, param);
}
