#pragma once
// The base of method-table adaptor objects: the script instance (linked weakly, as every
// non-component adapter object) and a table of script methods by name and parameter count, built
// on the first forwarded call and kept for the adaptor's life.
#include <lua.h>

#include <optional>
#include <vector>

#include "platform/core/Value.h"
#include "platform/script/InstanceLink.h"
#include "script/adapters/AdaptHelper.h"

class MyAdaptor : public InstanceLink {
 public:
  explicit MyAdaptor(ScriptDomain& domain) : InstanceLink(domain) {}

  // Resolves entry `index` on the instance's script type and calls it on the instance with the
  // arguments that `pushArgs(L)` pushes (`nargs` of them); returns its result (nil for none).
  template <class PushArgs>
  Value Invoke(int index, int nargs, PushArgs&& pushArgs) {
    ScriptDomain& domain = Domain();
    lua_State* L = domain.Stack();
    PushMethodAndInstance(index, nargs);
    pushArgs(L);
    domain.ProtectedCall(nargs + 1, 1);
    Value result = domain.ToValue(-1);
    lua_pop(L, 1);
    return result;
  }

 protected:
  virtual std::vector<AdaptHelper::AdaptMethod> GetAdaptMethods() const = 0;

 private:
  // Pushes the resolved method and the instance, with room for nargs more values.
  void PushMethodAndInstance(int index, int nargs);

  std::optional<std::vector<AdaptHelper::AdaptMethod>> methods_;
};
