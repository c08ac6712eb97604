#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Value.h"

class Object;
class SceneObject;
class Component;

// Maps an object of a cloned subtree to its copy; objects outside the subtree map to themselves.
using ObjectRemap = std::function<Object*(Object*)>;

struct FieldInfo {
  std::string name;
  std::function<Value(const Object&)> get;
  std::function<void(Object&, const Value&)> set;
  // Copies the designer-set value from one instance to another while cloning.
  std::function<void(const Object& from, Object& to, const ObjectRemap&)> copy;
};

struct MethodInfo {
  std::string name;
  int parameterCount = 0;
  std::function<Value(Object&, std::span<const Value>)> invoke;
};

// What the registry knows of one host class: its name, base, designer fields and methods by name.
class TypeInfo {
 public:
  TypeInfo(std::string name, const TypeInfo* base) : name_(std::move(name)), base_(base) {}

  const std::string& Name() const { return name_; }
  const TypeInfo* Base() const { return base_; }
  bool IsA(const TypeInfo& other) const;

  const std::vector<FieldInfo>& Fields() const { return fields_; }
  const std::vector<MethodInfo>& Methods() const { return methods_; }
  // Searches this type, then its bases; parameterCount < 0 accepts any count.
  const MethodInfo* FindMethod(const std::string& name, int parameterCount = -1) const;
  const FieldInfo* FindField(const std::string& name) const;
  // Every designer field of this type and its bases, base fields first.
  std::vector<const FieldInfo*> AllFields() const;

  // Set for component types: adds a new instance to a scene object.
  std::function<Component*(SceneObject&)> addComponent;

 private:
  friend class TypeRegistry;
  template <class T>
  friend class TypeBuilder;
  std::string name_;
  const TypeInfo* base_;
  std::vector<FieldInfo> fields_;
  std::vector<MethodInfo> methods_;
};
