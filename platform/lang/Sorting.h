#pragma once
// Sorting with caller-supplied orderings. A stable merge sort: it asks the ordering only about
// pairs it holds and never reads outside the list, so an inconsistent ordering (a script comparer
// with a bug) gives some permutation of the items, never a crash or a lost item.
#include <memory>
#include <vector>

#include "platform/core/Value.h"
#include "platform/lang/Comparers.h"

class Sorting {
 public:
  static void Sort(std::vector<Value>& items, IComparer& comparer);
  // Each item orders itself against the others (CompareTo).
  static void Sort(std::vector<std::shared_ptr<IComparableInstance>>& items);
  // The position of `value` in a list sorted by `comparer`, or -1 (binary search).
  static int BinarySearch(const std::vector<Value>& items, const Value& value, IComparer& comparer);
};
