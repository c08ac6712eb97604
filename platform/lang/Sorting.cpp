#include "platform/lang/Sorting.h"

#include <cstddef>
#include <utility>

namespace {
// Bottom-up merge sort; `after(a, b)` is true when b must come before a.
template <class T, class After>
void MergeSort(std::vector<T>& items, After after) {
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
}  // namespace

void Sorting::Sort(std::vector<Value>& items, IComparer& comparer) {
  MergeSort(items, [&comparer](const Value& a, const Value& b) { return comparer.Compare(a, b) > 0; });
}

void Sorting::Sort(std::vector<std::shared_ptr<IComparableInstance>>& items) {
  MergeSort(items, [](const std::shared_ptr<IComparableInstance>& a, const std::shared_ptr<IComparableInstance>& b) {
    if (!a || !b) return !a ? false : true;  // missing items go first
    return a->CompareTo(b) > 0;
  });
}

int Sorting::BinarySearch(const std::vector<Value>& items, const Value& value, IComparer& comparer) {
  std::size_t lo = 0, hi = items.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const int c = comparer.Compare(items[mid], value);
    if (c == 0) return static_cast<int>(mid);
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  return -1;
}
