/*
 * Answers host comparisons by running the script's CompareTo, Equals or GetHashCode through static
 * override records shared by the objects of a class. Each method tests Linked() first and gives 0
 * or false without a script instance.
 */
#include "script/adapters/ComparerAdapters.h"

namespace {
OverrideRecord& CompareToRecord() {
  static OverrideRecord record{"CompareTo"};
  return record;
}
OverrideRecord& EqualsOtherRecord() {
  static OverrideRecord record{"Equals"};
  return record;
}
// One pair per comparer type C, so adapters for different value types do not share records.
template <class C>
struct EqualityRecords {
  OverrideRecord equals{"Equals"}, hashCode{"GetHashCode"};
};
template <class C>
EqualityRecords<C>& ER() {
  static EqualityRecords<C> records;
  return records;
}
}  // namespace

// No host implementation exists behind these members: the record's call answers directly.
int IComparable_1_ILTypeInstanceAdapterObject::CompareTo(const std::shared_ptr<IComparableInstance>& other) {
  // In the usual CompareTo convention 0 means equal, so an unlinked object ranks level with
  // whatever it is compared to.
  if (!Linked()) return 0;
  return CompareToRecord().Call<int>(Domain(), *this, other);
}

bool IEquatable_1_ILTypeInstanceAdapterObject::Equals(const std::shared_ptr<IEquatableInstance>& other) {
  if (!Linked()) return false;
  return EqualsOtherRecord().Call<bool>(Domain(), *this, other);
}

template <class C>
bool EqualityComparerAdapterObject<C>::Equals(T x, T y) {
  if (!Linked()) return false;
  return ER<C>().equals.template Call<bool>(Domain(), *this, x, y);
}

template <class C>
int EqualityComparerAdapterObject<C>::GetHashCode(T obj) {
  if (!Linked()) return 0;
  return ER<C>().hashCode.template Call<int>(Domain(), *this, obj);
}

// The member templates are defined in this file only, so a further comparer type must be
// instantiated here or linking fails.
template class EqualityComparerAdapterObject<DoubleEqualityComparer>;
template class EqualityComparerAdapterObject<SingleEqualityComparer>;
template class EqualityComparerAdapterObject<NullableDoubleEqualityComparer>;
template class EqualityComparerAdapterObject<NullableSingleEqualityComparer>;
