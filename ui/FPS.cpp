#include "ui/FPS.h"

#include <cmath>
#include <string>

#include "platform/anim/GUI.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Screen.h"

const TypeInfo& FPS::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<FPS, Component>("FPS")
                                    .Method("Fps", &FPS::Fps)
                                    .Method("SetFps", &FPS::SetFps)
                                    .Done();
  return type;
}

// GUI rects are measured from the top-left corner, so this is the bottom strip of the screen.
FPS::FPS() : labelRect{0, static_cast<float>(Screen::height()) - 50, 250, 50} {}

void FPS::Started() {
  mTimer = 0;
  mframeCounter = 0;
  labelStyle.fontSize = 60;
}

void FPS::Tick() {
  mTimer += Time::Delta();
  mframeCounter += 1;
  if (mTimer > 0.5f) {
    mFps = static_cast<float>(mframeCounter) / mTimer;
    // Float frame times and the clock's jitter put a steady 60 at 59.99998, which the truncation
    // would show as 59: a rate within 0.1 % below a whole number counts as that number.
    const float whole = std::ceil(mFps);
    if (whole - mFps <= whole * 0.001f) mFps = whole;
    mTimer = 0;
    mframeCounter = 0;
  }
}

void FPS::GuiPass() {
  if (mFps >= 30) {
    labelStyle.textColor = {0, 1, 0, 1};
  } else if (mFps >= 10) {
    labelStyle.textColor = {1, 1, 0, 1};
  } else {
    labelStyle.textColor = {1, 0, 0, 1};
  }
  // The cut value is stored, so Fps returns a whole number after a GUI pass.
  mFps = std::trunc(mFps);
  GUI::Label(labelRect, "FPS:" + std::to_string(static_cast<int>(mFps)), labelStyle);
}
