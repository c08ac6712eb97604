#pragma once
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/core/Value.h"

// The non-generic comparer: negative, zero or positive as x sorts before, with or after y.
class IComparer {
 public:
  virtual ~IComparer() = default;
  virtual int Compare(const Value& x, const Value& y) = 0;
};

// Sorts the values with the comparer, keeping equal values in their order.
void SortWithComparer(std::vector<Value>& values, IComparer& comparer);

// Stable bottom-up merge sort; `after(a, b)` is true when b must come before a. It asks only about
// pairs it holds and never reads outside the list, so an ordering that is not one (a script
// comparer with a bug) yields some permutation of the items, never a crash or a lost item, which
// std::sort and std::stable_sort do not promise.
template <class T, class After>
void MergeSortBy(std::vector<T>& items, After after) {
  const std::size_t n = items.size();
  if (n < 2) return;
  std::vector<T> scratch(n);
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      std::size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) scratch[k++] = after(items[i], items[j]) ? std::move(items[j++]) : std::move(items[i++]);
      while (i < mid) scratch[k++] = std::move(items[i++]);
      while (j < hi) scratch[k++] = std::move(items[j++]);
    }
    items.swap(scratch);
  }
}
