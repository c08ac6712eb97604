/*
 * Sorts values through a caller's comparer, where a negative result means "goes before".
 */
#include "platform/core/Comparer.h"

#include <algorithm>

void SortWithComparer(std::vector<Value>& values, IComparer& comparer) {
  std::stable_sort(values.begin(), values.end(),
                   [&comparer](const Value& a, const Value& b) { return comparer.Compare(a, b) < 0; });
}
