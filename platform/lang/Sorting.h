#pragma once
// Sorting of script comparables (each item orders itself against the others with CompareTo),
// stable and safe with an inconsistent ordering (MergeSortBy). Values with a comparer:
// SortWithComparer.
#include <memory>
#include <vector>

#include "platform/lang/Comparers.h"

class Sorting {
 public:
  // Missing items go first.
  static void Sort(std::vector<std::shared_ptr<IComparableInstance>>& items);
};
