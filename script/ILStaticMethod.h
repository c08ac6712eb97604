#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/IStaticMethod.h"
#include "platform/script/ScriptDomain.h"

// A handle on one static method of a script type, resolved once at construction. Its argument
// array has exactly `paramCount` entries and is reused by every call: entries are never cleared,
// so Run() on a one-parameter handle passes the argument of the previous call again.
class ILStaticMethod final : public IStaticMethod {
 public:
  // NullReferenceError when the domain has no type of that full name. A missing method leaves
  // the handle without one: its Run calls then do nothing.
  ILStaticMethod(std::shared_ptr<ScriptDomain> domain, const std::string& typeName, const std::string& methodName,
                 int paramCount);

  void Run() override;
  // IndexOutOfRangeError when the argument array is shorter than the arguments given.
  void Run(const Value& a) override;
  void Run(const Value& a, const Value& b) override;

  bool HasMethod() const { return static_cast<bool>(mMethod); }

 private:
  std::shared_ptr<ScriptDomain> domain_;  // shared with the entrance
  ScriptMethod mMethod;
  std::vector<Value> param;
};
