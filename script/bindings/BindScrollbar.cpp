// The scrollbar for script code.
#include "platform/script/Bind.h"
#include "platform/script/ScriptEvents.h"
#include "platform/ui/Scrollbar.h"
#include "script/adapters/UiValueArgs.h"
#include "script/bindings/Bindings.h"

using ScrollbarChange = ScriptEventRef<Scrollbar, &Scrollbar::onValueChanged>;
SHELL_SCRIPT_VALUE_TYPE(ScrollbarChange, "ScrollbarEvent");

namespace {
ScrollbarChange OnValueChanged(Scrollbar& s) { return ScrollbarChange{Handle<Scrollbar>(&s)}; }
}  // namespace

void BindScrollbar() {
  BindScriptEvent<ScrollbarChange>();
  ScriptEnum<SlideDirection>("ScrollbarDirection")
      .Value("LeftToRight", SlideDirection::LeftToRight)
      .Value("RightToLeft", SlideDirection::RightToLeft)
      .Value("BottomToTop", SlideDirection::BottomToTop)
      .Value("TopToBottom", SlideDirection::TopToBottom);
  ScriptBinding<Scrollbar>()
      .Summary("a scroll position control")
      .Property<&Scrollbar::value, &Scrollbar::SetValue>("value")
      .Method<&Scrollbar::SetValueWithoutNotify>("SetValueWithoutNotify")
      .Property<&Scrollbar::size, &Scrollbar::SetSize>("size")
      .Property<&Scrollbar::numberOfSteps, &Scrollbar::SetNumberOfSteps>("numberOfSteps")
      .Property<&Scrollbar::direction, &Scrollbar::SetDirection>("direction")
      .Property<&OnValueChanged>("onValueChanged");
}
