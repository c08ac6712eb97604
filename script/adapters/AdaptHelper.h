#pragma once
// Method lookup for the method-table adapters: each entry names a script method by name and
// parameter count and caches what it resolved to.
#include <string>

#include "platform/script/ScriptDomain.h"

class AdaptHelper {
 public:
  struct AdaptMethod {
    std::string Name;
    int ParamCount = 0;
    ScriptMethod Method;  // empty until resolved
  };

  // The cached method, or a fresh lookup on `type` (inherited script methods included) stored in
  // m.Method, found or not. None found: a std::runtime_error "can't find the method: ...".
  static const ScriptMethod& GetMethod(ScriptDomain& domain, const ScriptType& type, AdaptMethod& m);
};
