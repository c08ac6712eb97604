/*
 * Declares the host objects that represent script comparables, equatables and equality comparers,
 * together with the adapter classes that describe them. An adapter ties a host type to the object
 * class used for it; InterfaceAdapterOf holds what the adapters have in common, so a concrete one
 * supplies only type arguments and two names. Host calls arrive at the object's virtual methods,
 * which use the link inherited from InstanceLink to reach the script.
 */
#pragma once
// Script comparables, equatables and equality comparers as host objects. These adapt
// interfaces and abstract members: a script class that lacks a member answers its default value
// (0, false).
#include "platform/script/OverrideRecord.h"
#include "script/adapters/AdaptedTypes.h"

// Shared shape of the adapter classes below: the adapted type's script name and the adapter
// object's type name.
template <class Adapted, class Object>
class InterfaceAdapterOf : public ObjectAdapterOf<Object> {
 public:
  // Keeps the two pointers without copying the text, so both strings must outlive the adapter; the
  // classes below pass literals.
  InterfaceAdapterOf(const char* name, const char* adaptorType) : name_(name), adaptorType_(adaptorType) {}
  const char* Name() const override { return name_; }
  // The type comes from the template argument and not from name_, so the two have to be chosen to
  // agree.
  const TypeInfo& AdaptedType() const override { return AdaptedTypeInfo<Adapted>(); }
  std::string AdaptorTypeName() const override { return adaptorType_; }

 private:
  const char* name_;
  const char* adaptorType_;
};

// The other side arrives as the interface type, so it need not be an adapter object itself.
class IComparable_1_ILTypeInstanceAdapterObject final : public IComparableInstance, public InstanceLink {
 public:
  IComparable_1_ILTypeInstanceAdapterObject() = default;
  explicit IComparable_1_ILTypeInstanceAdapterObject(ScriptDomain& domain) : InstanceLink(domain) {}
  int CompareTo(const std::shared_ptr<IComparableInstance>& other) override;
  std::string ToString() const { return script_host::AdapterText(*this); }
};

// Here the object is itself one of the two sides, unlike the comparers below, which are handed
// both values.
class IEquatable_1_ILTypeInstanceAdapterObject final : public IEquatableInstance, public InstanceLink {
 public:
  IEquatable_1_ILTypeInstanceAdapterObject() = default;
  explicit IEquatable_1_ILTypeInstanceAdapterObject(ScriptDomain& domain) : InstanceLink(domain) {}
  bool Equals(const std::shared_ptr<IEquatableInstance>& other) override;
  std::string ToString() const { return script_host::AdapterText(*this); }
};

// Equality comparers of one value type C (DoubleEqualityComparer, ...): Equals(x, y), GetHashCode(obj).
template <class C>
class EqualityComparerAdapterObject final : public C, public InstanceLink {
 public:
  using T = typename C::ValueType;
  EqualityComparerAdapterObject() = default;
  explicit EqualityComparerAdapterObject(ScriptDomain& domain) : InstanceLink(domain) {}
  // Equals and GetHashCode are separate script methods. Values that Equals calls equal must get
  // the same hash code, or hashed lookups miss them. A class that defines Equals alone keeps this
  // rule, because the hash is then 0 for every value.
  bool Equals(T x, T y) override;
  int GetHashCode(T obj) override;
  std::string ToString() const { return script_host::AdapterText(*this); }
};

class IComparable_1_ILTypeInstanceAdapter final
    : public InterfaceAdapterOf<IComparableInstance, IComparable_1_ILTypeInstanceAdapterObject> {
 public:
  IComparable_1_ILTypeInstanceAdapter()
      : InterfaceAdapterOf("IComparable_1_ILTypeInstanceAdapter", "IComparable_1_ILTypeInstanceAdapter.Adapter") {}
};
class IEquatable_1_ILTypeInstanceAdapter final
    : public InterfaceAdapterOf<IEquatableInstance, IEquatable_1_ILTypeInstanceAdapterObject> {
 public:
  IEquatable_1_ILTypeInstanceAdapter()
      : InterfaceAdapterOf("IEquatable_1_ILTypeInstanceAdapter", "IEquatable_1_ILTypeInstanceAdapter.Adapter") {}
};
// The comparer type appears twice, as the adapted host type and as the base of the object class;
// both must be the same.
class EqualityComparer_1_DoubleAdapter final
    : public InterfaceAdapterOf<DoubleEqualityComparer, EqualityComparerAdapterObject<DoubleEqualityComparer>> {
 public:
  EqualityComparer_1_DoubleAdapter()
      : InterfaceAdapterOf("EqualityComparer_1_DoubleAdapter", "EqualityComparer_1_DoubleAdapter.Adapter") {}
};
class EqualityComparer_1_SingleAdapter final
    : public InterfaceAdapterOf<SingleEqualityComparer, EqualityComparerAdapterObject<SingleEqualityComparer>> {
 public:
  EqualityComparer_1_SingleAdapter()
      : InterfaceAdapterOf("EqualityComparer_1_SingleAdapter", "EqualityComparer_1_SingleAdapter.Adapter") {}
};
// The nullable comparer is a type of its own, so it gets its own object class and records, apart
// from the plain double one.
class EqualityComparer_1_Nullable_1_DoubleAdapter final
    : public InterfaceAdapterOf<NullableDoubleEqualityComparer,
                                EqualityComparerAdapterObject<NullableDoubleEqualityComparer>> {
 public:
  EqualityComparer_1_Nullable_1_DoubleAdapter()
      : InterfaceAdapterOf("EqualityComparer_1_Nullable_1_DoubleAdapter",
                           "EqualityComparer_1_Nullable_1_DoubleAdapter.Adapter") {}
};
class EqualityComparer_1_Nullable_1_SingleAdapter final
    : public InterfaceAdapterOf<NullableSingleEqualityComparer,
                                EqualityComparerAdapterObject<NullableSingleEqualityComparer>> {
 public:
  EqualityComparer_1_Nullable_1_SingleAdapter()
      : InterfaceAdapterOf("EqualityComparer_1_Nullable_1_SingleAdapter",
                           "EqualityComparer_1_Nullable_1_SingleAdapter.Adapter") {}
};
