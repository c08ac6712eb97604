/*
 * Gives script code Collections.Sort, which orders its own copy of a list with the given comparer
 * and returns that copy, leaving the caller's list unchanged.
 */
#include "platform/core/Comparer.h"
#include "platform/script/Bind.h"
#include "script/adapters/IComparerAdapter.h"
#include "script/bindings/Bindings.h"

namespace {
std::vector<Value> Sort(std::vector<Value> values, IComparer* comparer) {
  SortWithComparer(values, *comparer);
  return values;
}
}  // namespace

void BindCollections() {
  (void)IComparerAdapter::InterfaceType();
  ScriptBinding<IComparer>("Collections")
      .Summary("host collection helpers")
      .Static<&Sort>("Sort");
}
