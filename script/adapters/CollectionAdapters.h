#pragma once
// Script enumerables and collections as host ones. GetEnumerator may answer either a Lua
// iterator function (each call gives the next value, nil ends) or an object with MoveNext() and
// Current (a field or a method).
#include "platform/script/OverrideRecord.h"
#include "script/adapters/AdaptedTypes.h"
#include "script/adapters/ComparerAdapters.h"

// The enumerator a script GetEnumerator answers.
template <>
struct LuaArg<std::shared_ptr<IEnumerator>> {
  static bool Check(lua_State* L, int i) { return lua_isfunction(L, i) || lua_istable(L, i); }
  static std::shared_ptr<IEnumerator> Get(lua_State* L, int i);
  static std::string Name() { return "fun():any|{MoveNext: fun():boolean, Current: any}"; }
};

// A host array lent to CopyTo: Length, Get(i) and Set(i, value), indexed from 0.
SHELL_SCRIPT_BORROWED_TYPE(ObjectArray, "ObjectArray");

class IEnumerableAdapterObject final : public IEnumerable, public InstanceLink {
 public:
  IEnumerableAdapterObject() = default;
  explicit IEnumerableAdapterObject(ScriptDomain& domain) : InstanceLink(domain) {}
  std::shared_ptr<IEnumerator> GetEnumerator() override;
  std::string ToString() const { return script_host::AdapterText(*this); }
};

class IEnumerable_1_ByteAdapterObject final : public IByteEnumerable, public InstanceLink {
 public:
  IEnumerable_1_ByteAdapterObject() = default;
  explicit IEnumerable_1_ByteAdapterObject(ScriptDomain& domain) : InstanceLink(domain) {}
  std::shared_ptr<IEnumerator> GetEnumerator() override;
  std::string ToString() const { return script_host::AdapterText(*this); }
};

class ICollectionAdapterObject final : public ICollection, public InstanceLink {
 public:
  ICollectionAdapterObject() = default;
  explicit ICollectionAdapterObject(ScriptDomain& domain) : InstanceLink(domain) {}
  void CopyTo(ObjectArray& array, int index) override;
  int Count() override;
  Value SyncRoot() override;
  bool IsSynchronized() override;
  // Forwarded to the script class's GetEnumerator as well.
  std::shared_ptr<IEnumerator> GetEnumerator() override;
  std::string ToString() const { return script_host::AdapterText(*this); }
};

class IEnumerableAdapter final : public InterfaceAdapterOf<IEnumerable, IEnumerableAdapterObject> {
 public:
  IEnumerableAdapter() : InterfaceAdapterOf("IEnumerableAdapter", "IEnumerableAdapter.Adapter") {}
};
class IEnumerable_1_ByteAdapter final : public InterfaceAdapterOf<IByteEnumerable, IEnumerable_1_ByteAdapterObject> {
 public:
  IEnumerable_1_ByteAdapter() : InterfaceAdapterOf("IEnumerable_1_ByteAdapter", "IEnumerable_1_ByteAdapter.Adapter") {}
};
class ICollectionAdapter final : public InterfaceAdapterOf<ICollection, ICollectionAdapterObject> {
 public:
  ICollectionAdapter() : InterfaceAdapterOf("ICollectionAdapter", "ICollectionAdapter.Adapter") {}
};
