#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/SceneObject.h"

// Keeps MaxCount active clones of a template as children of its own object. Lowering the count
// only deactivates the surplus clones, which later growth reuses; the list loses entries only
// when their objects were destroyed elsewhere (dropped at the next change of the count).
class UIGridContainer : public Component {
  SHELL_OBJECT_TYPE(UIGridContainer)

 public:
  Handle<SceneObject> tempObj;
  std::vector<Handle<SceneObject>> controlList;

  int MaxCount() const { return mCount; }
  // NullReferenceError when clones are needed and the template is missing.
  void SetMaxCount(int value);

 private:
  int mCount = 0;
};
