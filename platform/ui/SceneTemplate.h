#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/TypeInfo.h"
#include "platform/core/Value.h"
#include "platform/ui/SpriteAtlas.h"

class SceneObject;
class Transform;

// A designer-made subtree read from its JSON form (docs/templates.md): objects with their
// components and the components' designer fields, set through the type registry. Component types
// are found by their registered name, so every type a template names must have registered
// (UiTypes::RegisterAll for the toolkit, UIWidgetTypes::RegisterAll for the shell's widgets).
//
// The template owns the atlases its fields name; the images it makes hold weak handles on their
// sprites, so keep the template while its copies show them.
class SceneTemplate : public Object {
  SHELL_OBJECT_TYPE(SceneTemplate)

 public:
  // Loads an atlas named by the document (a path relative to the document).
  using AtlasReader = std::function<std::shared_ptr<SpriteAtlas>(const std::string& path)>;

  // FormatError naming the template, the object path and what is wrong: bad JSON, an unknown
  // component type or field, a reference to an object or component the subtree lacks, a sprite
  // the atlas lacks. Nothing of a refused template is kept.
  static std::shared_ptr<SceneTemplate> FromJson(std::string_view document, const std::string& name,
                                                 const AtlasReader& readAtlas);

  // Builds a copy under `parent` (nullptr: a root object of the scene). Every field is set before
  // the copy is activated, so its components see them in their creation step. A field value the
  // field refuses (a malformed colour) throws its error and leaves nothing behind.
  SceneObject* Instantiate(Transform* parent = nullptr) const;

  const std::string& name() const { return name_; }
  const std::vector<std::shared_ptr<SpriteAtlas>>& atlases() const { return atlases_; }

 private:
  struct Reference {
    std::string path;                // an object of the subtree ...
    const TypeInfo* type = nullptr;  // ... or its component of this type
    std::string method;              // for designer listeners: the method called by name
  };
  struct FieldSpec {
    const FieldInfo* field = nullptr;
    Value value;  // a plain value, or the sprite or atlas
    bool isRef = false;
    Reference ref;
    bool isListeners = false;  // an event's designer listeners
    std::vector<Reference> listeners;
  };
  struct ComponentSpec {
    const TypeInfo* type = nullptr;
    std::vector<FieldSpec> fields;
  };
  struct Node {
    std::string name;
    bool active = true;
    int layer = 0;
    bool rect = true;
    std::vector<FieldSpec> transformFields;
    std::vector<ComponentSpec> components;
    std::vector<Node> children;
  };
  class Reader;

  static Object* Resolve(const Reference& ref, SceneObject& root);
  SceneObject* Build(const Node& node, Transform* parent, std::vector<std::pair<SceneObject*, const Node*>>& made) const;
  void SetFields(Object& target, const std::vector<FieldSpec>& fields, SceneObject& root, const std::string& where) const;

  std::string name_;
  Node root_;
  std::vector<std::shared_ptr<SpriteAtlas>> atlases_;
};
