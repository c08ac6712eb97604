#pragma once
#include "platform/core/Value.h"

// A handle on one static method of the script module, invoked with zero, one or two boxed
// arguments. The shell's subsystems call script code only through these (the entry hooks).
class IStaticMethod {
 public:
  virtual ~IStaticMethod() = default;
  virtual void Run() = 0;
  virtual void Run(const Value& a) = 0;
  virtual void Run(const Value& a, const Value& b) = 0;
};
