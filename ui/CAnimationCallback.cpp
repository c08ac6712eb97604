/*
 * Forwards calls made by registered method name to the delegate of the matching argument type,
 * holding no other state.
 */
#include "ui/CAnimationCallback.h"

#include "platform/core/TypeRegistry.h"

// The registration runs once, at the first call, and later calls return the same reference.
// Changing a name string breaks whatever refers to the method by it.
const TypeInfo& CAnimationCallback::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<CAnimationCallback, Component>("CAnimationCallback")
                                    .Method("OnAnimationCallback", &CAnimationCallback::OnAnimationCallback)
                                    .Method("OnAnimationCallbackStr", &CAnimationCallback::OnAnimationCallbackStr)
                                    .Method("OnAnimationCallbackInt", &CAnimationCallback::OnAnimationCallbackInt)
                                    .Method("OnAnimationCallbackFloat", &CAnimationCallback::OnAnimationCallbackFloat)
                                    .Method("OnAnimationCallbackObj", &CAnimationCallback::OnAnimationCallbackObj)
                                    .Done();
  return type;
}

void CAnimationCallback::OnAnimationCallback() {
  if (AnimationCallback) AnimationCallback();
}

void CAnimationCallback::OnAnimationCallbackStr(std::string name) {
  // The callback gets a reference to this call's own string, so it must copy the text to keep it.
  if (AnimationCallbackStr) AnimationCallbackStr(name);
}

void CAnimationCallback::OnAnimationCallbackInt(int v) {
  if (AnimationCallbackInt) AnimationCallbackInt(v);
}

void CAnimationCallback::OnAnimationCallbackFloat(float v) {
  if (AnimationCallbackFloat) AnimationCallbackFloat(v);
}

void CAnimationCallback::OnAnimationCallbackObj(Handle<Object> v) {
  // The handle is not tested here, so the callback must cope with an empty one.
  if (AnimationCallbackObj) AnimationCallbackObj(v);
}
