// The scrollbar for script code.
#include "platform/script/Bind.h"
#include "platform/script/ScriptEvents.h"
#include "platform/ui/Scrollbar.h"
#include "script/adapters/UiValueArgs.h"
#include "script/bindings/Bindings.h"

using ScrollbarChange = ScriptEventRef<Scrollbar, &Scrollbar::onValueChanged>;
// The alias keeps the comma of the template argument list out of the macro call.
SHELL_SCRIPT_VALUE_TYPE(ScrollbarChange, "ScrollbarEvent");

namespace {
// Gives the script a reference made of a handle to the scrollbar; the listeners stay in the
// control.
ScrollbarChange OnValueChanged(Scrollbar& s) { return ScrollbarChange{Handle<Scrollbar>(&s)}; }
}  // namespace

void BindScrollbar() {
  BindScriptEvent<ScrollbarChange>();
  // The C++ type is SlideDirection, but scripts know it as ScrollbarDirection, so a rename on
  // either side leaves the other untouched.
  ScriptEnum<SlideDirection>("ScrollbarDirection")
      .Value("LeftToRight", SlideDirection::LeftToRight)
      .Value("RightToLeft", SlideDirection::RightToLeft)
      .Value("BottomToTop", SlideDirection::BottomToTop)
      .Value("TopToBottom", SlideDirection::TopToBottom);
  // Both ways of setting the position clamp, so 1.3 becomes 1 through either. They differ in
  // notification: a script that sets the bar from inside an onValueChanged listener can use
  // SetValueWithoutNotify to keep the listener from being called again.
  ScriptBinding<Scrollbar>()
      .Summary("a scroll position control")
      .Property<&Scrollbar::value, &Scrollbar::SetValue>("value")
      .Doc("the position in [0, 1]; setting it clamps, notifies onValueChanged; non-finite values throw")
      .Method<&Scrollbar::SetValueWithoutNotify>("SetValueWithoutNotify")
      .Doc("sets the position (clamped to [0, 1]) without notifying onValueChanged", {"value"})
      .Property<&Scrollbar::size, &Scrollbar::SetSize>("size")
      .Doc("the handle's size as a fraction of the bar")
      .Property<&Scrollbar::numberOfSteps, &Scrollbar::SetNumberOfSteps>("numberOfSteps")
      .Doc("the number of positions allowed; 0 and 1 mean no steps; negative values throw")
      .Property<&Scrollbar::direction, &Scrollbar::SetDirection>("direction")
      .Doc("the direction in which the value grows")
      .Property<&OnValueChanged>("onValueChanged")
      .Doc("the event invoked with the new value when it changes");
}
