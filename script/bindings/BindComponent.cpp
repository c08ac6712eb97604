/*
 * Gives script code the members that components share: the scene object and transform to read, the
 * enabled switch to read or set, the combined active state to read, and StopAllRoutines to call.
 */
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
      .Property<&TransformOf>("transform")
      .Property<&Component::IsEnabled, &Component::SetEnabled>("enabled")
      .Property<&Component::IsActiveAndEnabled>("isActiveAndEnabled")
      .Method<&Component::StopAllRoutines>("StopAllRoutines");
}
