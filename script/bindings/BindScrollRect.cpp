// The scroll rectangle for script code, with its enhanced form, the clipping mask and the drag
// relay for children that take drags themselves.
#include "platform/script/Bind.h"
#include "platform/script/ScriptEvents.h"
#include "platform/script/ValueTypes.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Scrollbar.h"
#include "script/adapters/UiValueArgs.h"
#include "script/bindings/Bindings.h"
#include "ui/ScrollRectEnhanced.h"
#include "ui/UIScrollDrag.h"

// The same script name is given to ScriptEnum in BindScrollRect; the two strings have to be
// changed together.
SHELL_SCRIPT_ENUM(ScrollMovementType, "ScrollMovementType");
using ScrollRectChange = ScriptEventRef<ScrollRect, &ScrollRect::onValueChanged>;
using BeginDrag = ScriptEventRef<ScrollRectEnhanced, &ScrollRectEnhanced::onBeginDragEvent>;
using EndDrag = ScriptEventRef<ScrollRectEnhanced, &ScrollRectEnhanced::onEndDragEvent>;
// Each alias is a type of its own, because the owner class and the event member are template
// arguments. That is what allows each event its own script name.
SHELL_SCRIPT_VALUE_TYPE(ScrollRectChange, "ScrollRectEvent");
SHELL_SCRIPT_VALUE_TYPE(BeginDrag, "ScrollRectBeginDragEvent");
SHELL_SCRIPT_VALUE_TYPE(EndDrag, "ScrollRectEndDragEvent");

namespace {
// Builds a light reference to an event: only a handle to the owner is stored, since the event
// member is already part of E. Each read of an event property makes a new reference to the same
// owner's event. Both template arguments are spelled out at registration, where the function's
// address is taken and there is no call to deduce O from.
template <class E, class O>
E EventOf(O& owner) {
  return E{Handle<O>(&owner)};
}
// This setter and the three below are registered as methods with no matching getter, so script
// code can assign the content, viewport and scrollbars but cannot read them back through this
// binding.
void SetContent(ScrollRect& s, RectTransform* t) { s.SetContent(t); }
void SetViewport(ScrollRect& s, RectTransform* t) { s.SetViewport(t); }
void SetHorizontalScrollbar(ScrollRect& s, Scrollbar* b) { s.SetHorizontalScrollbar(b); }
void SetVerticalScrollbar(ScrollRect& s, Scrollbar* b) { s.SetVerticalScrollbar(b); }
}  // namespace

void BindScrollRect() {
  // The event types are registered ahead of the classes whose properties return them; a new event
  // needs its alias, its value type name and a line here.
  BindScriptEvent<ScrollRectChange>();
  BindScriptEvent<BeginDrag>();
  BindScriptEvent<EndDrag>();
  ScriptEnum<ScrollMovementType>("ScrollMovementType")
      .Value("Unrestricted", ScrollMovementType::Unrestricted)
      .Value("Elastic", ScrollMovementType::Elastic)
      .Value("Clamped", ScrollMovementType::Clamped);
  // Position can be set for both axes at once through normalizedPosition or for one axis through
  // the horizontal and vertical forms. Both dragging and onValueChanged have no setter: the first
  // is only reported, and the second hands out the event reference to work with.
  ScriptBinding<ScrollRect>()
      .Summary("a scrolling view over a larger content")
      .Method<&SetContent>("SetContent")
      .Method<&SetViewport>("SetViewport")
      .Method<&SetHorizontalScrollbar>("SetHorizontalScrollbar")
      .Method<&SetVerticalScrollbar>("SetVerticalScrollbar")
      .Property<&ScrollRect::horizontal, &ScrollRect::SetHorizontal>("horizontal")
      .Property<&ScrollRect::vertical, &ScrollRect::SetVertical>("vertical")
      .Property<&ScrollRect::movementType, &ScrollRect::SetMovementType>("movementType")
      .Property<&ScrollRect::elasticity, &ScrollRect::SetElasticity>("elasticity")
      .Property<&ScrollRect::inertia, &ScrollRect::SetInertia>("inertia")
      .Property<&ScrollRect::decelerationRate, &ScrollRect::SetDecelerationRate>("decelerationRate")
      .Property<&ScrollRect::scrollSensitivity, &ScrollRect::SetScrollSensitivity>("scrollSensitivity")
      .Property<&ScrollRect::velocity, &ScrollRect::SetVelocity>("velocity")
      .Method<&ScrollRect::StopMovement>("StopMovement")
      .Property<&ScrollRect::dragging>("dragging")
      .Property<&ScrollRect::normalizedPosition, &ScrollRect::SetNormalizedPosition>("normalizedPosition")
      .Property<&ScrollRect::horizontalNormalizedPosition, &ScrollRect::SetHorizontalNormalizedPosition>(
          "horizontalNormalizedPosition")
      .Property<&ScrollRect::verticalNormalizedPosition, &ScrollRect::SetVerticalNormalizedPosition>(
          "verticalNormalizedPosition")
      .Property<&EventOf<ScrollRectChange, ScrollRect>>("onValueChanged");
  // Only the two drag events are listed. They need ScrollRectEnhanced as the owner in EventOf,
  // because the member pointers inside BeginDrag and EndDrag belong to that class.
  ScriptBinding<ScrollRectEnhanced>()
      .Summary("a scroll rectangle that also reports the start and end of a drag")
      .Property<&EventOf<BeginDrag, ScrollRectEnhanced>>("onBeginDragEvent")
      .Property<&EventOf<EndDrag, ScrollRectEnhanced>>("onEndDragEvent");
  // Registered with a summary and no members, so the class is known to script code while nothing
  // on it is offered to read or call.
  ScriptBinding<RectMask>().Summary("clips its children's drawing and pointer hits to its rectangle");
  // The scroll rect is bound as a plain field: script code reads and writes the member itself,
  // with no setter running in between.
  ScriptBinding<UIScrollDrag>()
      .Summary("hands a child's drags on to the scroll rect above it")
      .Field<&UIScrollDrag::scroll_rect>("scroll_rect");
}
