/*
 * Tracks whether a control is hovered, pressed or selected and tints a graphic to match. Event
 * handlers set one of three flags and call EvaluateAndTransition, which derives a single state
 * from the flags and interactability and hands it to DoStateTransition for the colour fade.
 * Selection itself belongs to the event system: Select only asks for it, and hasSelection_ follows
 * through HandleSelect and HandleDeselect, or is read afresh in Enabled. Key moves go through
 * Navigate, which scores the other controls by position and selects the best one.
 */
#include "platform/ui/Selectable.h"

#include <cmath>
#include <optional>

#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIValueText.h"

const TypeInfo& Selectable::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<Selectable, Component>("Selectable")
                                    .Field("interactable", &Selectable::interactable_)
                                    .Field("transition", &Selectable::transition_)
                                    .Field("normalColor", &Selectable::normalColor_)
                                    .Field("highlightedColor", &Selectable::highlightedColor_)
                                    .Field("pressedColor", &Selectable::pressedColor_)
                                    .Field("selectedColor", &Selectable::selectedColor_)
                                    .Field("disabledColor", &Selectable::disabledColor_)
                                    .Field("colorMultiplier", &Selectable::colorMultiplier_)
                                    .Field("fadeDuration", &Selectable::fadeDuration_)
                                    .Field("targetGraphic", &Selectable::targetGraphic_)
                                    .Field("navigation", &Selectable::navigation_)
                                    .Method("SetInteractable", &Selectable::SetInteractable)
                                    .Method("Select", &Selectable::Select)
                                    .Done();
  return type;
}

// interactable_ changes before the selection is dropped, so a state evaluated during the
// deselection already comes out as Disabled. Only this object's own selection is cleared; another
// object's is left alone.
void Selectable::SetInteractable(bool value) {
  if (interactable_ == value) return;
  interactable_ = value;
  if (!value) {
    EventSystem* es = EventSystem::Current();
    if (es != nullptr && es->currentSelectedObject() == &sceneObject()) es->SetSelectedObject(nullptr);
  }
  EvaluateAndTransition();
}

// Applied at once, without a fade. An inactive control is skipped here and gets its tint from
// Enabled.
void Selectable::SetTransition(SelectableTransition transition) {
  transition_ = transition;
  if (IsActive()) DoStateTransition(currentSelectionState(), true);
}

ColorBlock Selectable::colors() const {
  return {normalColor_, highlightedColor_, pressedColor_, selectedColor_, disabledColor_, colorMultiplier_, fadeDuration_};
}

void Selectable::SetColors(const ColorBlock& colors) {
  // Both numbers are checked before anything is assigned, so a throw leaves the old colours whole.
  // The isfinite test is needed because NaN < 0 is false.
  if (!std::isfinite(colors.colorMultiplier) || colors.colorMultiplier < 0) {
    throw ArgumentOutOfRangeError("colour multiplier must be finite and not negative");
  }
  if (!std::isfinite(colors.fadeDuration) || colors.fadeDuration < 0) {
    throw ArgumentOutOfRangeError("fade duration must be finite and not negative");
  }
  normalColor_ = colors.normalColor;
  highlightedColor_ = colors.highlightedColor;
  pressedColor_ = colors.pressedColor;
  selectedColor_ = colors.selectedColor;
  disabledColor_ = colors.disabledColor;
  colorMultiplier_ = colors.colorMultiplier;
  fadeDuration_ = colors.fadeDuration;
  EvaluateAndTransition();
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
  targetGraphic_ = Handle<Graphic>(graphic);
  if (IsActive()) DoStateTransition(currentSelectionState(), true);
}

// The order of the tests is the priority. A control pressed with the left button stays Pressed
// when the pointer slides off it, since leaving clears only pointerInside_.
SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_) return SelectionState::Pressed;
  if (hasSelection_) return SelectionState::Selected;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::Created() {
  if (targetGraphic_.IsEmpty()) targetGraphic_ = Handle<Graphic>(sceneObject().GetComponent<Graphic>());
}

// Disabled cleared hasSelection_, and the selection may have changed in the meantime, so it is
// read from the event system again before the first tint.
void Selectable::Enabled() {
  EventSystem* es = EventSystem::Current();
  hasSelection_ = es != nullptr && es->currentSelectedObject() == &sceneObject();
  DoStateTransition(currentSelectionState(), true);
}

// Clears the flags so that no stale press or hover survives until the next enable. Normal is
// passed directly instead of being evaluated, so a non-interactable control also goes back to its
// normal colour, without a fade.
void Selectable::Disabled() {
  pointerInside_ = false;
  pointerDown_ = false;
  hasSelection_ = false;
  DoStateTransition(SelectionState::Normal, true);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
  if (transition_ != SelectableTransition::ColorTint) return;
  // Looks again because a graphic may have been added to the object after Created ran.
  if (targetGraphic_.IsEmpty()) targetGraphic_ = Handle<Graphic>(sceneObject().GetComponent<Graphic>());
  Graphic* graphic = targetGraphic_.get();
  if (graphic == nullptr) return;
  Color c;
  switch (state) {
    case SelectionState::Normal: c = normalColor_; break;
    case SelectionState::Highlighted: c = highlightedColor_; break;
    case SelectionState::Pressed: c = pressedColor_; break;
    case SelectionState::Selected: c = selectedColor_; break;
    case SelectionState::Disabled: c = disabledColor_; break;
  }
  // The multiplier scales alpha as well as the colour channels, and nothing is clamped here: 0.5
  // with a multiplier of 2 becomes 1.
  c = {c.r * colorMultiplier_, c.g * colorMultiplier_, c.b * colorMultiplier_, c.a * colorMultiplier_};
  graphic->CrossFadeColor(c, instant ? 0.0f : fadeDuration_, true, true);
}

// The fading path, used for changes while the control is active; enabling and disabling call
// DoStateTransition with instant set instead.
void Selectable::EvaluateAndTransition() {
  if (!IsActive()) return;
  DoStateTransition(currentSelectionState(), false);
}

// The alreadySelecting test keeps a call made during a selection change from starting another one
// inside it.
void Selectable::Select() {
  EventSystem* es = EventSystem::Current();
  if (es == nullptr || es->alreadySelecting()) return;
  es->SetSelectedObject(&sceneObject());
}

// Returns null when this control has no RectTransform, when the direction is zero, or when no
// candidate lies ahead. It only searches; the selection is left as it is.
Selectable* Selectable::FindSelectable(Vector2 direction) const {
  const auto centre = [](const Selectable& s) -> std::optional<Vector2> {
    const auto* rt = dynamic_cast<const RectTransform*>(&s.transform());
    if (rt == nullptr) return std::nullopt;
    const auto corners = rt->GetWorldCorners();
    // Corners 0 and 2 are diagonally opposite, so their midpoint is the rect's centre.
    return Vector2{(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
  };
  const auto from = centre(*this);
  const float length = direction.Magnitude();
  if (!from || length == 0) return nullptr;
  // A unit vector makes the dot product below a plain distance along the direction, whatever the
  // length of the input.
  const Vector2 dir = direction / length;
  Selectable* best = nullptr;
  float bestScore = 0;
  for (const auto& root : Engine::Current().Roots()) {
    if (!root->IsAlive() || !root->ActiveInHierarchy()) continue;
    for (Selectable* s : root->GetComponentsInTree<Selectable>()) {
      // Targets with navigation None are left out here, just as Navigate refuses to start from
      // one.
      if (s == this || !s->IsActive() || !s->IsInteractable() || s->navigation_ == NavigationMode::None) continue;
      const auto to = centre(*s);
      if (!to) continue;
      const Vector2 v = *to - *from;
      const float along = v.x * dir.x + v.y * dir.y;
      // Drops targets behind or exactly beside this one. It also drops a target with the same
      // centre, whose squared distance of 0 would be the divisor below.
      if (along <= 0) continue;
      // Favours near targets straight ahead: along / distance squared.
      const float score = along / (v.x * v.x + v.y * v.y);
      // Looking right, a target at (10, 0) scores 10 / 100 = 0.1 and beats a closer one at (4, 8)
      // with 4 / 80 = 0.05. On a tie the first one found stays.
      if (score > bestScore) {
        bestScore = score;
        best = s;
      }
    }
  }
  return best;
}

void Selectable::HandlePointerEnter(PointerEventData&) {
  pointerInside_ = true;
  EvaluateAndTransition();
}

void Selectable::HandlePointerExit(PointerEventData&) {
  pointerInside_ = false;
  EvaluateAndTransition();
}

// The press is recorded even when the control isn't interactable; the state then still comes out
// as Disabled. With navigation None a press tints the control but doesn't select it.
void Selectable::HandlePointerDown(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  if (IsInteractable() && navigation_ != NavigationMode::None) Select();
  pointerDown_ = true;
  EvaluateAndTransition();
}

// After release the state usually falls back to Selected, because the press selected the control.
void Selectable::HandlePointerUp(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  pointerDown_ = false;
  EvaluateAndTransition();
}

void Selectable::HandleSelect(BaseEventData&) {
  hasSelection_ = true;
  EvaluateAndTransition();
}

void Selectable::HandleDeselect(BaseEventData&) {
  hasSelection_ = false;
  EvaluateAndTransition();
}

void Selectable::HandleMove(AxisEventData& eventData) { Navigate(eventData); }

// The event is used only when a neighbour was found, so a move with no target stays unused.
void Selectable::Navigate(AxisEventData& eventData) {
  if (navigation_ == NavigationMode::None) return;
  Selectable* next = FindSelectable(eventData.moveVector);
  if (next == nullptr) return;
  eventData.Use();
  next->Select();
}
