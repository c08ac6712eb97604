#pragma once
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

// Carried by item templates of a loop scroll view: a link to a child item and a reference to any
// engine object, for script code to read. No behaviour of its own.
class UILoopItem : public Component {
  SHELL_OBJECT_TYPE(UILoopItem)

 public:
  Handle<UILoopItem> ChildLoopItem;

  Object* ObjInfo() const { return objInfo_.get(); }
  void SetObjInfo(Object* value) { objInfo_ = Handle<Object>(value); }

 private:
  Handle<Object> objInfo_;
};
