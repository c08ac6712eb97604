#pragma once
// Equality-based lookups: first positions, membership and duplicates removed, through an
// equatable item or an equality comparer (bucketed by its hash code, confirmed by its equality).
#include <memory>
#include <vector>

#include "platform/lang/Comparers.h"

class Lookup {
 public:
  // The first item that equals `target` (item.Equals(target)), or -1.
  static int IndexOf(const std::vector<std::shared_ptr<IEquatableInstance>>& items,
                     const std::shared_ptr<IEquatableInstance>& target);

  // The first item equal to `value` by the comparer, or -1.
  template <class T>
  static int IndexOf(const std::vector<T>& items, const T& value, EqualityComparer<T>& comparer) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (comparer.Equals(items[i], value)) return static_cast<int>(i);
    }
    return -1;
  }

  // The items in order with every later equal of an earlier one left out. Items are compared for
  // equality only when their hash codes match.
  template <class T>
  static std::vector<T> Distinct(const std::vector<T>& items, EqualityComparer<T>& comparer);
};

#include <unordered_map>

template <class T>
std::vector<T> Lookup::Distinct(const std::vector<T>& items, EqualityComparer<T>& comparer) {
  std::vector<T> kept;
  std::unordered_multimap<int, std::size_t> byHash;  // hash code -> position in kept
  for (const T& item : items) {
    const int hash = comparer.GetHashCode(item);
    bool seen = false;
    for (auto [it, end] = byHash.equal_range(hash); it != end && !seen; ++it) seen = comparer.Equals(kept[it->second], item);
    if (seen) continue;
    byHash.emplace(hash, kept.size());
    kept.push_back(item);
  }
  return kept;
}
