#pragma once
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
