// FPS: the frame-rate label.
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"
#include "ui/FPS.h"

void BindFPS() {
  ScriptBinding<FPS>()
      .Summary("shows the frame rate over half-second windows of game time at the bottom-left corner")
      .Property<&FPS::Fps, &FPS::SetFps>("Fps")
      .Doc("the frame rate shown, measured over the last half-second window");
}
