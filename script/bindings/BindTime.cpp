/*
 * Publishes the frame clock to scripts as static properties of Time, read without an instance. All
 * but the frame counter bind Time's own functions directly.
 */
#include "platform/core/Time.h"
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"

namespace {
// Converts the counter to Lua's signed integer type, so scripts get a whole number.
lua_Integer Frame() { return static_cast<lua_Integer>(Time::Frame()); }
}  // namespace

void BindTime() {
  // Only scale and fixedStep can be written. For a frame of 0.02 s, below the cap, at scale 0.5,
  // delta is 0.01 and unscaledDelta stays 0.02.
  ScriptBinding<Time>("Time")
      .Summary("the frame clock")
      .StaticProperty<&Frame>("frame")
      .Doc("frames begun since start (0 before the first)")
      .StaticProperty<&Time::Delta>("delta")
      .Doc("game-time length of the current frame in seconds: scaled, capped by the frame-length cap")
      .StaticProperty<&Time::UnscaledDelta>("unscaledDelta")
      .Doc("length of the current frame in seconds: capped by the frame-length cap, not scaled")
      .StaticProperty<&Time::GameTime>("gameTime")
      .Doc("game time since start in seconds: the sum of scaled frame lengths")
      .StaticProperty<&Time::UnscaledTime>("unscaledTime")
      .Doc("the sum of unscaled (capped) frame lengths since start, in seconds")
      .StaticProperty<&Time::RealTime>("realTime")
      .Doc("real time since the engine started in seconds, uncapped")
      .StaticProperty<&Time::Scale, &Time::SetScale>("scale")
      .Doc("how fast game time runs against real time; setting it to a negative or non-finite value throws")
      .StaticProperty<&Time::FixedStep, &Time::SetFixedStep>("fixedStep")
      .Doc("seconds between fixed updates; it must be a finite value > 0");
}
