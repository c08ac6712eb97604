/*
 * Sorts script comparables with a predicate that tells whether a must come after b.
 */
#include "platform/lang/Sorting.h"

void Sorting::Sort(std::vector<std::shared_ptr<IComparableInstance>>& items) {
  MergeSortBy(items, [](const std::shared_ptr<IComparableInstance>& a, const std::shared_ptr<IComparableInstance>& b) {
    // A present item goes after a missing one; two missing items give false and keep their order.
    if (!a || !b) return a != nullptr;
    return a->CompareTo(b) > 0;
  });
}
