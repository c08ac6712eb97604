#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"

namespace {
SceneObject& ObjectOf(const Component& c) { return c.sceneObject(); }
Transform& TransformOf(const Component& c) { return c.transform(); }
}  // namespace

void BindComponent() {
  ScriptBinding<Component>()
      .Summary("a behaviour attached to a scene object")
      .Property<&ObjectOf>("sceneObject")
      .Doc("the scene object this component is attached to")
      .Property<&TransformOf>("transform")
      .Doc("the transform of its scene object")
      .Property<&Component::IsEnabled, &Component::SetEnabled>("enabled")
      .Doc("whether the component is enabled")
      .Property<&Component::IsActiveAndEnabled>("isActiveAndEnabled")
      .Doc("whether it is enabled and its object is active in the tree")
      .Method<&Component::StopAllRoutines>("StopAllRoutines")
      .Doc("stops every routine this component started");
}
