/*
 * Publishes the host's frame clock to script code as a table of static properties, read from Time
 * at each access. Only scale and fixedStep can be assigned; the rest have no setter.
 */
#include "platform/core/Time.h"
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"

namespace {
// Cast to Lua's own integer type, so that the counter reaches scripts as an integer and not as a
// float.
lua_Integer Frame() { return static_cast<lua_Integer>(Time::Frame()); }
}  // namespace

void BindTime() {
  ScriptBinding<Time>("Time")
      .Summary("the frame clock")
      .StaticProperty<&Frame>("frame")
      .StaticProperty<&Time::Delta>("delta")
      .StaticProperty<&Time::UnscaledDelta>("unscaledDelta")
      .StaticProperty<&Time::GameTime>("gameTime")
      .StaticProperty<&Time::UnscaledTime>("unscaledTime")
      .StaticProperty<&Time::RealTime>("realTime")
      .StaticProperty<&Time::Scale, &Time::SetScale>("scale")
      .StaticProperty<&Time::FixedStep, &Time::SetFixedStep>("fixedStep");
}
