/*
 * Keeps one entry per type name and answers lookups by name or by C++ record type. The registry's
 * mutex covers its two maps, not the entries they lead to, which callers go on using after the
 * lock is released. Lookups inside an entry take no lock and follow the base pointers until a type
 * without a base ends the walk.
 */
#include "platform/core/TypeRegistry.h"

#include "platform/core/Errors.h"

bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t != nullptr; t = t->base_) {
    if (t == &other) return true;
  }
  return false;
}

const MethodInfo* TypeInfo::FindMethod(const std::string& name, int parameterCount) const {
  // The most derived match wins, but an overload with another parameter count does not hide a
  // base's. A negative count takes the first method of that name.
  for (const TypeInfo* t = this; t != nullptr; t = t->base_) {
    for (const MethodInfo& m : t->methods_) {
      if (m.name == name && (parameterCount < 0 || m.parameterCount == parameterCount)) return &m;
    }
  }
  return nullptr;
}

const FieldInfo* TypeInfo::FindField(const std::string& name) const {
  for (const TypeInfo* t = this; t != nullptr; t = t->base_) {
    for (const FieldInfo& f : t->fields_) {
      if (f.name == name) return &f;
    }
  }
  return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = this; t != nullptr; t = t->base_) chain.push_back(t);
  std::vector<const FieldInfo*> fields;
  // The chain was gathered from derived to root, so walking it backwards puts base fields first.
  // The pointers refer into each type's vector and last only until a field is added there.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    for (const FieldInfo& f : (*it)->fields_) fields.push_back(&f);
  }
  return fields;
}

TypeRegistry& TypeRegistry::Instance() {
  static TypeRegistry registry;
  return registry;
}

const TypeInfo& TypeRegistry::DefineRoot(const std::string& name) { return Add(name, nullptr); }

TypeInfo& TypeRegistry::Add(const std::string& name, const TypeInfo* base) {
  MutexLock lock(mutex_);
  auto [it, inserted] = types_.try_emplace(name, nullptr);
  if (!inserted) throw std::logic_error("type registered twice: " + name);
  // Held by pointer, so the returned reference stays valid as the map grows.
  it->second = std::make_unique<TypeInfo>(name, base);
  return *it->second;
}

const TypeInfo* TypeRegistry::Find(const std::string& name) const {
  MutexLock lock(mutex_);
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
  MutexLock lock(mutex_);
  std::vector<const TypeInfo*> all;
  for (const auto& [name, info] : types_) all.push_back(info.get());
  return all;
}

const TypeInfo& TypeRegistry::DefineScriptType(const std::string& name, const TypeInfo* base) {
  {
    MutexLock lock(mutex_);
    auto it = types_.find(name);
    if (it != types_.end()) return *it->second;
  }
  return Add(name, base);
}

ScriptFacet& TypeRegistry::EditScript(const TypeInfo& type) {
  MutexLock lock(mutex_);
  auto it = types_.find(type.Name());
  // Compares addresses too, so a TypeInfo that merely shares a registered name is refused.
  if (it == types_.end() || it->second.get() != &type) throw std::logic_error("type not registered: " + type.Name());
  return it->second->script_;
}

void TypeRegistry::BindRecordType(std::type_index type, const TypeInfo& info) {
  MutexLock lock(mutex_);
  // Binding the same C++ type again replaces the earlier entry. Only the address is kept, so
  // `info` must outlive its use here.
  records_[type] = &info;
}

const TypeInfo* TypeRegistry::FindRecord(std::type_index type) const {
  MutexLock lock(mutex_);
  auto it = records_.find(type);
  return it == records_.end() ? nullptr : it->second;
}
