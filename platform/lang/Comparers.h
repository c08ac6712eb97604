#pragma once
// The comparison interfaces host code sorts and looks things up with, besides IComparer. Items
// are platform values (numbers, strings, host objects, script instances).
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Comparer.h"
#include "platform/core/Value.h"

// A script instance that orders itself against another.
class IComparableInstance {
 public:
  virtual ~IComparableInstance() = default;
  virtual int CompareTo(const std::shared_ptr<IComparableInstance>& other) = 0;
};

// A script instance that tells whether another equals it.
class IEquatableInstance {
 public:
  virtual ~IEquatableInstance() = default;
  virtual bool Equals(const std::shared_ptr<IEquatableInstance>& other) = 0;
};

// Equality and hashing of one value type, for lookups that bucket by hash and confirm by equality.
// Equal values must hash alike.
template <class T>
class EqualityComparer {
 public:
  using ValueType = T;
  virtual ~EqualityComparer() = default;
  virtual bool Equals(T x, T y) = 0;
  virtual int GetHashCode(T obj) = 0;
};

class DoubleEqualityComparer : public EqualityComparer<double> {
 public:
};
class SingleEqualityComparer : public EqualityComparer<float> {
 public:
};
class NullableDoubleEqualityComparer : public EqualityComparer<std::optional<double>> {
 public:
};
class NullableSingleEqualityComparer : public EqualityComparer<std::optional<float>> {
 public:
};
