/*
 * Reads a JSON document into a tree of Node records and builds live objects from that tree.
 * FromJson drives Reader, which checks names, types and fields while reading and collects
 * references for CheckRefs to test once the tree is complete. Instantiate then works in two
 * passes: Build creates the objects and components, and SetFields fills them, so a reference may
 * point at an object that comes later in the tree. Failures in either stage are reported as a
 * FormatError that names the template and, where known, the object and field.
 */
#include "platform/ui/SceneTemplate.h"

#include <map>

#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/core/JsonValue.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UiTypes.h"

const TypeInfo& SceneTemplate::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<SceneTemplate, Object>("SceneTemplate").Done();
  return type;
}

// Holds the state of one parse: the template being filled, the atlases read so far and the
// references still to be checked. Both constructor arguments are kept by reference, so they must
// outlive the reader.
class SceneTemplate::Reader {
 public:
  Reader(SceneTemplate& target, const AtlasReader& readAtlas) : target_(target), readAtlas_(readAtlas) {}

  // Validates one object, then recurses into its children with its own path, so an error names the
  // whole route, such as Panel/Row/Icon. An absent optional key leaves the Node default, and keys
  // not looked up here are ignored.
  Node ReadNode(const JsonValue& json, const std::string& path) {
    if (!json.IsDictionary()) throw Fail(path, "an object must be a JSON object");
    Node node;
    const JsonValue* name = json.Find("name");
    // Reference paths use the slash as separator, so Walk could not reach an object with one in
    // its name.
    if (name == nullptr || !name->IsString() || name->AsString().empty() ||
        name->AsString().find('/') != std::string::npos) {
      throw Fail(path, "\"name\" must be a non-empty name without '/'");
    }
    node.name = name->AsString();
    const std::string here = path.empty() ? node.name : path + "/" + node.name;
    if (const JsonValue* active = json.Find("active")) {
      if (!active->IsBoolean()) throw Fail(here, "\"active\" must be true or false");
      node.active = active->AsBoolean();
    }
    if (const JsonValue* layer = json.Find("layer")) {
      if (!layer->IsInteger() || layer->AsInteger() < 0 || layer->AsInteger() > 31) {
        throw Fail(here, "\"layer\" must be an integer from 0 to 31");
      }
      node.layer = static_cast<int>(layer->AsInteger());
    }
    if (const JsonValue* transform = json.Find("transform")) {
      if (!transform->IsString() || (transform->AsString() != "RectTransform" && transform->AsString() != "Transform")) {
        throw Fail(here, "\"transform\" must be \"RectTransform\" or \"Transform\"");
      }
      node.rect = transform->AsString() == "RectTransform";
    }
    if (const JsonValue* rect = json.Find("rect")) {
      // Depends on the transform key having been read above, because that key decides node.rect.
      if (!node.rect) throw Fail(here, "\"rect\" needs a RectTransform");
      node.transformFields = ReadFields(*rect, RectTransform::StaticType(), here + " (RectTransform)");
    }
    if (const JsonValue* components = json.Find("components")) {
      if (!components->IsList()) throw Fail(here, "\"components\" must be a list");
      for (const JsonValue& c : components->Elements()) {
        if (!c.IsDictionary()) throw Fail(here, "a component must be a JSON object");
        const JsonValue* typeName = c.Find("type");
        if (typeName == nullptr || !typeName->IsString()) throw Fail(here, "a component needs a \"type\"");
        const TypeInfo* type = TypeRegistry::Instance().Find(typeName->AsString());
        // Refuses an unknown name, a registered type that has no add function, and transforms,
        // since an object gets its one transform when Build creates it.
        if (type == nullptr || !type->addComponent || type->IsA(Transform::StaticType())) {
          throw Fail(here, "'" + typeName->AsString() + "' is not a component type that can be added");
        }
        ComponentSpec spec;
        spec.type = type;
        if (const JsonValue* fields = c.Find("fields")) spec.fields = ReadFields(*fields, *type, here + " (" + type->Name() + ")");
        // Document order is kept, duplicates included, because Instantiate matches these specs to
        // the live components by position.
        node.components.push_back(std::move(spec));
      }
    }
    if (const JsonValue* children = json.Find("children")) {
      if (!children->IsList()) throw Fail(here, "\"children\" must be a list");
      for (const JsonValue& child : children->Elements()) node.children.push_back(ReadNode(child, here));
    }
    return node;
  }

  // References are checked once the whole tree is read.
  void CheckRefs(const Node& root) {
    for (const auto& [path, type] : refs_) {
      const Node* node = Walk(root, path);
      if (node == nullptr) throw Fail(root.name, "a reference names '" + path + "', which the template does not hold");
      // Without a component type the reference means the object itself, so finding the object is
      // enough.
      if (type == nullptr) continue;
      // The transform is not in the components list, so its type is tested apart. IsA also accepts
      // a base type: a reference to Transform is met by a RectTransform.
      bool found = (node->rect ? RectTransform::StaticType() : Transform::StaticType()).IsA(*type);
      for (const ComponentSpec& c : node->components) found = found || c.type->IsA(*type);
      if (!found) throw Fail(root.name, "a reference names a " + type->Name() + " on '" + path + "', which has none");
    }
  }

  // Returns the error instead of throwing it, so the throw stays visible at each call. An empty
  // path leaves the object out of the message.
  FormatError Fail(const std::string& path, const std::string& why) const {
    return FormatError("template '" + target_.name_ + "'" + (path.empty() ? "" : ", object '" + path + "'") + ": " + why);
  }

 private:
  std::vector<FieldSpec> ReadFields(const JsonValue& json, const TypeInfo& type, const std::string& where) {
    if (!json.IsDictionary()) throw Fail(where, "fields must be a JSON object");
    std::vector<FieldSpec> fields;
    for (const auto& [fieldName, value] : json.Members()) {
      FieldSpec spec;
      // Looked up while reading, so a misspelt field fails at load time and not at the first
      // Instantiate.
      spec.field = type.FindField(fieldName);
      if (spec.field == nullptr) throw Fail(where, "'" + type.Name() + "' has no designer field '" + fieldName + "'");
      const std::string what = "field '" + fieldName + "'";
      // The JSON kind alone picks the form here; whether the value suits the field is left to the
      // field's set function, called in SetFields.
      switch (value.GetKind()) {
        // Null leaves spec.value at its default, and the field is still added, so SetFields writes
        // that default to the target.
        case JsonValue::Kind::Null: break;
        case JsonValue::Kind::Boolean: spec.value = Value(value.AsBoolean()); break;
        case JsonValue::Kind::Integer: spec.value = Value(value.AsInteger()); break;
        case JsonValue::Kind::Fraction: spec.value = Value(value.AsFraction()); break;
        case JsonValue::Kind::String: spec.value = Value(value.AsString()); break;
        case JsonValue::Kind::List: ReadListeners(value, spec, where + ", " + what); break;
        case JsonValue::Kind::Dictionary: ReadReference(value, spec, where + ", " + what); break;
      }
      fields.push_back(std::move(spec));
    }
    return fields;
  }

  Reference ReadRef(const JsonValue& json, const std::string& where) {
    Reference result;
    const JsonValue* ref = json.Find("ref");
    if (ref == nullptr || !ref->IsString()) throw Fail(where, "\"ref\" must be a path of object names");
    result.path = ref->AsString();
    if (const JsonValue* component = json.Find("component")) {
      if (!component->IsString()) throw Fail(where, "\"component\" must be a type name");
      result.type = TypeRegistry::Instance().Find(component->AsString());
      if (result.type == nullptr) throw Fail(where, "unknown component type '" + component->AsString() + "'");
    }
    // Only recorded at this point, because the path may name an object further on in the document.
    // The path is relative to the root and does not include the root's own name.
    refs_.emplace_back(result.path, result.type);
    return result;
  }

  // [{"ref": path, "component": type, "method": name}, ...]: an event's designer listeners.
  void ReadListeners(const JsonValue& json, FieldSpec& spec, const std::string& where) {
    spec.isListeners = true;
    for (const JsonValue& item : json.Elements()) {
      if (!item.IsDictionary()) throw Fail(where, "a listener must be {\"ref\", \"component\", \"method\"}");
      Reference listener = ReadRef(item, where);
      const JsonValue* method = item.Find("method");
      if (method == nullptr || !method->IsString() || method->AsString().empty()) {
        throw Fail(where, "a listener needs a \"method\" name");
      }
      listener.method = method->AsString();
      // With no component type given, there is no type to look the method up on, so the name is
      // kept unchecked.
      if (listener.type != nullptr && listener.type->FindMethod(listener.method) == nullptr) {
        throw Fail(where, "'" + listener.type->Name() + "' has no method '" + listener.method + "'");
      }
      spec.listeners.push_back(std::move(listener));
    }
  }

  void ReadReference(const JsonValue& json, FieldSpec& spec, const std::string& where) {
    const JsonValue* atlas = json.Find("atlas");
    // ref is tested first, so it wins when an atlas key is present as well.
    if (json.Find("ref") != nullptr) {
      spec.isRef = true;
      spec.ref = ReadRef(json, where);
      return;
    }
    if (atlas == nullptr || !atlas->IsString()) {
      throw Fail(where, "an object value is {\"ref\": path[, \"component\": type]} or {\"atlas\": path[, \"sprite\": name]}");
    }
    // A reference into the map, so the assignment below also fills the cache: two fields that name
    // the same atlas path share one load.
    std::shared_ptr<SpriteAtlas>& loaded = atlasesByPath_[atlas->AsString()];
    if (!loaded) {
      try {
        loaded = readAtlas_(atlas->AsString());
      } catch (const std::exception& e) {
        throw Fail(where, "atlas '" + atlas->AsString() + "': " + e.what());
      }
      if (!loaded) throw Fail(where, "atlas '" + atlas->AsString() + "' could not be read");
      // The map goes away with the reader and field values hold only handles, so the template
      // keeps a shared_ptr of its own; without it the atlas might not outlive the parse.
      target_.atlases_.push_back(loaded);
    }
    const JsonValue* sprite = json.Find("sprite");
    // Without a sprite name the field receives the atlas itself.
    if (sprite == nullptr) {
      spec.value = Value(Handle<Object>(loaded.get()));
      return;
    }
    if (!sprite->IsString()) throw Fail(where, "\"sprite\" must be a sprite name");
    Sprite* found = loaded->GetSprite(sprite->AsString());
    if (found == nullptr) throw Fail(where, "atlas '" + atlas->AsString() + "' has no sprite '" + sprite->AsString() + "'");
    spec.value = Value(Handle<Object>(found));
  }

  // Follows the path one name at a time: Panel/Icon has its slash at 5, so the first part is
  // Panel, start becomes 6, and the second part, Icon, ends the loop. An empty path gives the
  // root, a name without a match gives null, and of children with equal names the first is taken.
  static const Node* Walk(const Node& root, const std::string& path) {
    const Node* current = &root;
    std::size_t start = 0;
    while (current != nullptr && start < path.size()) {
      const std::size_t slash = path.find('/', start);
      const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      const Node* next = nullptr;
      for (const Node& child : current->children) {
        if (child.name == part) {
          next = &child;
          break;
        }
      }
      current = next;
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return current;
  }

  SceneTemplate& target_;
  const AtlasReader& readAtlas_;
  std::map<std::string, std::shared_ptr<SpriteAtlas>> atlasesByPath_;
  std::vector<std::pair<std::string, const TypeInfo*>> refs_;
};

std::shared_ptr<SceneTemplate> SceneTemplate::FromJson(std::string_view document, const std::string& name,
                                                       const AtlasReader& readAtlas) {
  // ReadNode looks component names up in the registry, so the types must be registered before the
  // tree is read.
  UiTypes::RegisterAll();
  auto result = std::make_shared<SceneTemplate>();
  // Set before any parsing, because the messages from Fail contain the template's name.
  result->name_ = name;
  Reader reader(*result, readAtlas);
  JsonValue json;
  try {
    json = JsonValue::Parse(document);
  } catch (const FormatError& e) {
    throw reader.Fail("", e.what());
  }
  if (!json.IsDictionary()) throw reader.Fail("", "the document must be a JSON object");
  const JsonValue* format = json.Find("format");
  if (format == nullptr || !format->IsInteger() || format->AsInteger() != 1) throw reader.Fail("", "\"format\" must be 1");
  const JsonValue* root = json.Find("root");
  if (root == nullptr) throw reader.Fail("", "the document needs a \"root\" object");
  result->root_ = reader.ReadNode(*root, "");
  reader.CheckRefs(result->root_);
  return result;
}

// Creates an object and its components, then its children, and records each object beside its Node
// in made. Fields are left alone here, because a reference may point at an object that does not
// exist yet.
SceneObject* SceneTemplate::Build(const Node& node, Transform* parent,
                                  std::vector<std::pair<SceneObject*, const Node*>>& made) const {
  SceneObject* object = node.rect ? SceneObject::CreateWith<RectTransform>(node.name, parent)
                                  : SceneObject::Create(node.name, parent);
  // Held inactive until every field is set; the root's own flag is settled last.
  object->SetActive(made.empty() ? false : node.active);
  object->SetLayer(node.layer);
  for (const ComponentSpec& c : node.components) object->AddComponent(*c.type);
  // made is empty only until the root is recorded, which is how the SetActive call above
  // recognises the root. This line must therefore stay after that call and before the children are
  // built.
  made.emplace_back(object, &node);
  for (const Node& child : node.children) Build(child, &object->transform(), made);
  return object;
}

// References are resolved from the root passed in, so each instance is wired to its own objects
// and not to those of another instance.
void SceneTemplate::SetFields(Object& target, const std::vector<FieldSpec>& fields, SceneObject& root,
                              const std::string& where) const {
  for (const FieldSpec& f : fields) {
    // Works on a copy, so the template's stored value stays as it was read and can serve the next
    // instance.
    Value value = f.value;
    if (f.isRef) value = Value(Handle<Object>(Resolve(f.ref, root)));
    if (f.isListeners) {
      std::vector<PersistentCall> calls;
      // Calls are added in document order, and together they form one boxed value that is set like
      // a plain field.
      for (const Reference& listener : f.listeners) calls.push_back({Handle<Object>(Resolve(listener, root)), listener.method});
      value = Value::Box(std::move(calls));
    }
    try {
      f.field->set(target, value);
    } catch (const std::exception& e) {
      throw FormatError("template '" + name_ + "', " + where + ", field '" + f.field->name + "': " + e.what());
    }
  }
}

// Gives the object itself when the reference has no type, otherwise the first component that is of
// the type or derived from it. The transform is among the components, so a reference to a
// RectTransform is found too. The result is null when the path or the component is not there.
Object* SceneTemplate::Resolve(const Reference& ref, SceneObject& root) {
  Transform* t = ref.path.empty() ? &root.transform() : root.transform().Find(ref.path);
  if (t == nullptr) return nullptr;
  if (ref.type == nullptr) return &t->sceneObject();
  for (Component* c : t->sceneObject().Components()) {
    if (c->Type().IsA(*ref.type)) return c;
  }
  return nullptr;
}

SceneObject* SceneTemplate::Instantiate(Transform* parent) const {
  std::vector<std::pair<SceneObject*, const Node*>> made;
  SceneObject* root = Build(root_, parent, made);
  try {
    for (const auto& [object, node] : made) {
      SetFields(object->transform(), node->transformFields, *root, "object '" + object->name() + "' (transform)");
      const std::vector<Component*> components = object->Components();
      // components()[0] is the transform; the template's components follow in order.
      for (std::size_t i = 0; i < node->components.size() && i + 1 < components.size(); ++i) {
        SetFields(*components[i + 1], node->components[i].fields, *root,
                  "object '" + object->name() + "' (" + node->components[i].type->Name() + ")");
      }
    }
  } catch (...) {
    // The caller gets no pointer when this throws, so the half-filled tree is destroyed here
    // before the error is passed on.
    Engine::Current().DestroyImmediate(root);
    throw;
  }
  // The objects below already got their own flags in Build, so this one call settles the tree, and
  // a root marked inactive stays off.
  root->SetActive(root_.active);
  return root;
}
