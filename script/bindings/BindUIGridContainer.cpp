// UIGridContainer: MaxCount active clones of its template, read and set as fields.
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"
#include "ui/UIGridContainer.h"

namespace {
// Only the clones still alive: entries destroyed elsewhere are dropped at the next count change.
std::vector<SceneObject*> Controls(const UIGridContainer& grid) {
  std::vector<SceneObject*> alive;
  for (const Handle<SceneObject>& h : grid.controlList) {
    if (SceneObject* o = h.get()) alive.push_back(o);
  }
  return alive;
}
}  // namespace

void BindUIGridContainer() {
  ScriptBinding<UIGridContainer>()
      .Summary("keeps MaxCount active clones of tempObj as children of its object")
      .Field<&UIGridContainer::tempObj>("tempObj")
      .Doc("the template the clones are made from")
      .Property<&Controls>("controlList")
      .Doc("the clones still alive, in order")
      .Property<&UIGridContainer::MaxCount, &UIGridContainer::SetMaxCount>("MaxCount")
      .Doc("the number of active clones; setting it makes, shows or hides clones to match");
}
