#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/Value.h"

class Object;
class SceneObject;
class Component;
struct lua_State;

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

// One script-facing member of a host class, as the binding table declares it. `function` is the
// lua_CFunction generated from the member pointer; `accepts` tells overloads of one name apart.
struct ScriptMember {
  enum class Kind { Method, Static, Getter, Setter, StaticGetter, StaticSetter };
  std::string name;
  Kind kind = Kind::Method;
  int (*function)(lua_State*) = nullptr;
  int parameterCount = 0;  // the receiver not counted
  bool (*accepts)(lua_State*, int firstArgument) = nullptr;
  std::vector<std::string> parameterTypes;  // Lua language-server type names
  std::string resultType;                  // empty: no result
  // From the binding's declaration, for the API annotations: one name per parameter (empty: the
  // declaration names none) and a line saying what the member does.
  std::vector<std::string> parameterNames;
  std::string doc;
};

// What script code sees of a host type: members, enumeration values, and for value types and host
// records the functions that copy a C++ value into Lua.
struct ScriptFacet {
  enum class Shape { None, ObjectClass, ValueType, StaticClass, Enumeration, Interface };
  Shape shape = Shape::None;
  std::vector<ScriptMember> members;
  std::vector<std::pair<std::string, std::int64_t>> enumValues;
  // Set for value types and records: pushes a copy of the boxed record.
  void (*pushRecord)(lua_State*, const BoxedRecord&) = nullptr;
  int (*collect)(lua_State*) = nullptr;  // __gc of a value type that owns memory
  void (*pushDefault)(lua_State*) = nullptr;  // a default-constructed value (JSON mapping targets)
  std::string summary;  // one line for the editor annotations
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
  // A base class only (Component, Graphic): never added as it is.
  bool abstractBase = false;

  // The binding table's entry for this type (empty when script code does not see it).
  const ScriptFacet& Script() const { return script_; }

 private:
  friend class TypeRegistry;
  template <class T>
  friend class TypeBuilder;
  std::string name_;
  const TypeInfo* base_;
  std::vector<FieldInfo> fields_;
  std::vector<MethodInfo> methods_;
  ScriptFacet script_;
};
