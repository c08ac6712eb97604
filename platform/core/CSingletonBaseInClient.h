#pragma once
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeInfo.h"

// Base of the lazily created manager components. Instance() makes a scene object named after T
// that survives scene switches; if script code destroys it, the next read makes a fresh one and
// runs InitData again.
template <class T>
class CSingletonBaseInClient : public Component {
 public:
  static T* Instance() {
    if (!mInstance) {
      mInstance = Handle<T>(CreateInstance(nullptr));
      // Called through the base so that a derived override may stay protected.
      static_cast<CSingletonBaseInClient&>(*mInstance.get()).InitData();
    }
    return mInstance.get();
  }
  // Stores the value and nothing else: no object is made and InitData does not run.
  static void SetInstance(T* instance) { mInstance = Handle<T>(instance); }

 protected:
  virtual void InitData() {}

 private:
  static T* CreateInstance(Transform* parent) {
    SceneObject* object = SceneObject::Create(T::StaticType().Name(), parent);
    object->MarkSurviveSceneChange();
    return object->template AddComponent<T>();
  }

  static inline Handle<T> mInstance;
};
