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

// Uses the same name string as the ScriptEnum registration in BindScrollRect; change the two
// together.
SHELL_SCRIPT_ENUM(ScrollMovementType, "ScrollMovementType");
using ScrollRectChange = ScriptEventRef<ScrollRect, &ScrollRect::onValueChanged>;
using BeginDrag = ScriptEventRef<ScrollRectEnhanced, &ScrollRectEnhanced::onBeginDragEvent>;
using EndDrag = ScriptEventRef<ScrollRectEnhanced, &ScrollRectEnhanced::onEndDragEvent>;
// The alias is needed as the macro's argument: written out, ScriptEventRef<ScrollRect, ...> holds
// a comma that the preprocessor would take as the end of the argument.
SHELL_SCRIPT_VALUE_TYPE(ScrollRectChange, "ScrollRectEvent");
// BeginDrag and EndDrag have the same owner class but are distinct types, because the member
// pointer is part of the type. That is what lets each have its own script name.
SHELL_SCRIPT_VALUE_TYPE(BeginDrag, "ScrollRectBeginDragEvent");
SHELL_SCRIPT_VALUE_TYPE(EndDrag, "ScrollRectEndDragEvent");

namespace {
// E appears only in the return type and can't be deduced. Both arguments are spelled out where the
// address is taken, which picks exactly one function for the property.
template <class E, class O>
E EventOf(O& owner) {
  // The result holds a handle to the owner, not the event or its listeners. Reading
  // onBeginDragEvent on a control r builds a BeginDrag around a handle to r, and the member
  // pointer in the type then selects the event; a second read builds another such reference.
  return E{Handle<O>(&owner)};
}
void SetContent(ScrollRect& s, RectTransform* t) { s.SetContent(t); }
// A nil viewport is passed on as null, which selects the scroll rect's own rectangle, so scripts
// can use it to undo an earlier choice.
void SetViewport(ScrollRect& s, RectTransform* t) { s.SetViewport(t); }
// The two scrollbar setters have the same signature, so the compiler won't notice if they are
// swapped in the registrations below.
void SetHorizontalScrollbar(ScrollRect& s, Scrollbar* b) { s.SetHorizontalScrollbar(b); }
void SetVerticalScrollbar(ScrollRect& s, Scrollbar* b) { s.SetVerticalScrollbar(b); }
}  // namespace

void BindScrollRect() {
  // These are the types that the EventOf properties below return; they are registered ahead of the
  // classes that hand them out.
  BindScriptEvent<ScrollRectChange>();
  BindScriptEvent<BeginDrag>();
  BindScriptEvent<EndDrag>();
  ScriptEnum<ScrollMovementType>("ScrollMovementType")
      .Value("Unrestricted", ScrollMovementType::Unrestricted)
      .Value("Elastic", ScrollMovementType::Elastic)
      .Value("Clamped", ScrollMovementType::Clamped);
  // Most entries bind ScrollRect's own getters and setters directly, so the range checks are the
  // control's and not this layer's. dragging and onValueChanged have no setter: a script can read
  // the drag state, and can reach the event but not assign another in its place. Writing any of
  // the three normalised positions also ends coasting, so a velocity meant to last has to be set
  // after the position.
  ScriptBinding<ScrollRect>()
      .Summary("a scrolling view over a larger content")
      .Method<&SetContent>("SetContent")
      .Doc("sets the rect that scrolls", {"content"})
      .Method<&SetViewport>("SetViewport")
      .Doc("sets the rect the content is seen through (nil: this object's own rect)", {"viewport"})
      .Method<&SetHorizontalScrollbar>("SetHorizontalScrollbar")
      .Doc("sets the scrollbar that shows and drives the horizontal position", {"scrollbar"})
      .Method<&SetVerticalScrollbar>("SetVerticalScrollbar")
      .Doc("sets the scrollbar that shows and drives the vertical position", {"scrollbar"})
      .Property<&ScrollRect::horizontal, &ScrollRect::SetHorizontal>("horizontal")
      .Doc("whether the content scrolls horizontally")
      .Property<&ScrollRect::vertical, &ScrollRect::SetVertical>("vertical")
      .Doc("whether the content scrolls vertically")
      .Property<&ScrollRect::movementType, &ScrollRect::SetMovementType>("movementType")
      .Doc("what happens at the content's edges: Unrestricted, Elastic or Clamped")
      .Property<&ScrollRect::elasticity, &ScrollRect::SetElasticity>("elasticity")
      .Doc("seconds an elastic overshoot takes to spring back; negative or non-finite values throw")
      .Property<&ScrollRect::inertia, &ScrollRect::SetInertia>("inertia")
      .Doc("whether the content keeps moving after a drag")
      .Property<&ScrollRect::decelerationRate, &ScrollRect::SetDecelerationRate>("decelerationRate")
      .Doc("the fraction of velocity kept per second while coasting; negative or non-finite values throw")
      .Property<&ScrollRect::scrollSensitivity, &ScrollRect::SetScrollSensitivity>("scrollSensitivity")
      .Doc("the factor on scroll wheel movement; negative or non-finite values throw")
      .Property<&ScrollRect::velocity, &ScrollRect::SetVelocity>("velocity")
      .Doc("the content's current speed")
      .Method<&ScrollRect::StopMovement>("StopMovement")
      .Doc("stops the content's coasting")
      .Property<&ScrollRect::dragging>("dragging")
      .Doc("whether the content is being dragged")
      .Property<&ScrollRect::normalizedPosition, &ScrollRect::SetNormalizedPosition>("normalizedPosition")
      .Doc("the position as (horizontal, vertical) in 0..1; setting it moves the content and stops movement")
      .Property<&ScrollRect::horizontalNormalizedPosition, &ScrollRect::SetHorizontalNormalizedPosition>(
          "horizontalNormalizedPosition")
      .Doc("the horizontal position in 0..1; setting it moves the content and stops movement")
      .Property<&ScrollRect::verticalNormalizedPosition, &ScrollRect::SetVerticalNormalizedPosition>(
          "verticalNormalizedPosition")
      .Doc("the vertical position in 0..1; setting it moves the content and stops movement")
      .Property<&EventOf<ScrollRectChange, ScrollRect>>("onValueChanged")
      .Doc("the event invoked with the normalised position when the content moves");
  // Adds just the two drag events; content, scrollbars and the other scrolling members are
  // registered on ScrollRect above.
  ScriptBinding<ScrollRectEnhanced>()
      .Summary("a scroll rectangle that also reports the start and end of a drag")
      .Property<&EventOf<BeginDrag, ScrollRectEnhanced>>("onBeginDragEvent")
      .Doc("the event invoked with the normalised position when a drag begins")
      .Property<&EventOf<EndDrag, ScrollRectEnhanced>>("onEndDragEvent")
      .Doc("the event invoked with the normalised position when a drag ends");
  // Registered with a summary and no members: script code can refer to the class but has nothing
  // to set on it here.
  ScriptBinding<RectMask>().Summary("clips its children's drawing and pointer hits to its rectangle");
  // scroll_rect is bound as a field, so a script's write goes straight to the data member with no
  // setter in between. To choose the target, assign it before the first frame; otherwise the
  // search at that frame fills it in.
  ScriptBinding<UIScrollDrag>()
      .Summary("hands a child's drags on to the scroll rect above it")
      .Field<&UIScrollDrag::scroll_rect>("scroll_rect")
      .Doc("the scroll rect drags are handed to; found at the first frame when not set");
}
