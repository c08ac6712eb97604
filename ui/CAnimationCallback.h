#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Delegate.h"
#include "platform/core/Handle.h"

// Relays the animation events of its object's clips to callbacks that script code sets. Each
// On... method is an animation event target; an unset callback makes it do nothing.
class CAnimationCallback : public Component {
  SHELL_OBJECT_TYPE(CAnimationCallback)

 public:
  Delegate<void()> AnimationCallback;
  Delegate<void(const std::string&)> AnimationCallbackStr;
  Delegate<void(int)> AnimationCallbackInt;
  Delegate<void(float)> AnimationCallbackFloat;
  Delegate<void(Handle<Object>)> AnimationCallbackObj;

  void OnAnimationCallback();
  void OnAnimationCallbackStr(std::string name);
  void OnAnimationCallbackInt(int v);
  void OnAnimationCallbackFloat(float v);
  void OnAnimationCallbackObj(Handle<Object> v);
};
