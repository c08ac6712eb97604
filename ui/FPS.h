#pragma once
#include "platform/anim/GUIStyle.h"
#include "platform/core/Component.h"
#include "platform/ui/UIGeometry.h"

// Shows the frame rate, measured over half-second windows of game time, as a label of the
// immediate-mode GUI at the bottom-left corner: green from 30, yellow from 10, red below.
class FPS : public Component {
  SHELL_OBJECT_TYPE(FPS)

 public:
  FPS();
  float Fps() const { return mFps; }
  void SetFps(float value) { mFps = value; }
  Rect LabelRect() const { return labelRect; }

 protected:
  void Started() override;
  void Tick() override;
  void GuiPass() override;

 private:
  float mTimer = 0;
  int mframeCounter = 0;
  float mFps = 0;
  Rect labelRect;
  GUIStyle labelStyle;
};
