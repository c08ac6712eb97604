/*
 * Finds an item by linear search, asking each non-null item in turn; null items never match, not
 * even a null target.
 */
#include "platform/lang/Lookup.h"

int Lookup::IndexOf(const std::vector<std::shared_ptr<IEquatableInstance>>& items,
                    const std::shared_ptr<IEquatableInstance>& target) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] && items[i]->Equals(target)) return static_cast<int>(i);
  }
  return -1;
}
