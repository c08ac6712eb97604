#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/bindings/Bindings.h"

namespace {
SceneObject* New(const std::string& name) { return SceneObject::Create(name); }
SceneObject* NewUnder(const std::string& name, Transform* parent) { return SceneObject::Create(name, parent); }
// Script code may go on using the object in this frame; it goes at the end of the frame.
void Destroy(Object* object) {
  if (object != nullptr) Engine::Current().DestroyAtEndOfFrame(object);
}
std::string Name(const SceneObject& o) { return o.name(); }
void SetName(SceneObject& o, const std::string& name) { o.SetName(name); }
bool ActiveSelf(const SceneObject& o) { return o.activeSelf(); }
bool ActiveInHierarchy(const SceneObject& o) { return o.ActiveInHierarchy(); }
int Layer(const SceneObject& o) { return o.layer(); }
void SetLayer(SceneObject& o, int layer) { o.SetLayer(layer); }
Transform& TransformOf(const SceneObject& o) { return o.transform(); }
SceneObject* Clone(const SceneObject& o) { return o.Clone(); }
SceneObject* CloneUnder(const SceneObject& o, Transform* parent) { return o.Clone(parent); }
void SurviveSceneChanges(SceneObject& o) { o.MarkSurviveSceneChange(); }

// Host-class forms of the component operations; the entrance's redirections put the handlers that
// also take script component classes in their place.
Component* AddComponent(SceneObject& o, const TypeInfo* type) { return o.AddComponent(*type); }
Component* GetComponent(const SceneObject& o, const TypeInfo* type) {
  for (Component* c : o.Components()) {
    if (c->Type().IsA(*type)) return c;
  }
  return nullptr;
}
Component* GetComponentInTree(const SceneObject& o, const TypeInfo* type, bool includeInactive) {
  for (Component* c : o.GetComponentsInTree<Component>(includeInactive)) {
    if (c->Type().IsA(*type)) return c;
  }
  return nullptr;
}
Component* GetComponentInTreeActive(const SceneObject& o, const TypeInfo* type) {
  return GetComponentInTree(o, type, false);
}
std::vector<Component*> GetComponentsInTree(const SceneObject& o, const TypeInfo* type, bool includeInactive) {
  std::vector<Component*> found;
  for (Component* c : o.GetComponentsInTree<Component>(includeInactive)) {
    if (c->Type().IsA(*type)) found.push_back(c);
  }
  return found;
}
std::vector<Component*> GetComponentsInTreeActive(const SceneObject& o, const TypeInfo* type) {
  return GetComponentsInTree(o, type, false);
}
bool SendMessage(SceneObject& o, const std::string& method) { return o.SendMessage(method); }
bool SendMessageWith(SceneObject& o, const std::string& method, const Value& argument) {
  const Value args[] = {argument};
  return o.SendMessage(method, args);
}
}  // namespace

void BindSceneObject() {
  ScriptBinding<SceneObject>()
      .Summary("a node of the scene tree")
      .Static<&New>("new")
      .Static<&NewUnder>("new")
      .Static<&SceneObject::Find>("Find")
      .Static<&Destroy>("Destroy")
      .Property<&Name, &SetName>("name")
      .Property<&ActiveSelf>("activeSelf")
      .Property<&ActiveInHierarchy>("activeInHierarchy")
      .Property<&Layer, &SetLayer>("layer")
      .Property<&TransformOf>("transform")
      .Method<&SceneObject::SetActive>("SetActive")
      .Method<&Clone>("Clone")
      .Method<&CloneUnder>("Clone")
      .Method<&SurviveSceneChanges>("SurviveSceneChanges")
      .Method<&AddComponent>("AddComponent")
      .Method<&GetComponent>("GetComponent")
      .Method<&GetComponentInTreeActive>("GetComponentInTree")
      .Method<&GetComponentInTree>("GetComponentInTree")
      .Method<&GetComponentsInTreeActive>("GetComponentsInTree")
      .Method<&GetComponentsInTree>("GetComponentsInTree")
      .Method<&SendMessage>("SendMessage")
      .Method<&SendMessageWith>("SendMessage");
}
