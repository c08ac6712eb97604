#include "platform/core/Comparer.h"


void SortWithComparer(std::vector<Value>& values, IComparer& comparer) {
  MergeSortBy(values, [&comparer](const Value& a, const Value& b) { return comparer.Compare(a, b) > 0; });
}
