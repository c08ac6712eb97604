/*
 * Holds a value between two limits and places a fill and a handle by its share of that range.
 * Pointer input becomes a normalised value, keys become a step, and both end in Set, which clamps,
 * stores, updates the rects and notifies. Set does nothing when the value stays the same, so
 * setters that change the range or the rounding update the visuals themselves. Enabled repairs
 * values that reached the fields without passing through the setters.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Errors.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& Slider::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<Slider, Selectable>("Slider")
                                    .Field("minValue", &Slider::minValue_)
                                    .Field("maxValue", &Slider::maxValue_)
                                    .Field("wholeNumbers", &Slider::wholeNumbers_)
                                    .Field("value", &Slider::value_)
                                    .Field("direction", &Slider::direction_)
                                    .Field("fillRect", &Slider::fillRect_)
                                    .Field("handleRect", &Slider::handleRect_)
                                    .Field("onValueChanged", &Slider::onValueChanged_)
                                    .Method("SetValue", &Slider::SetValue)
                                    .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify)
                                    .Done();
  return type;
}

namespace {
void RequireFinite(float value, const char* what) {
  if (!std::isfinite(value)) throw ArgumentOutOfRangeError(std::string("slider ") + what + " must be finite");
}
}  // namespace

float Slider::ClampValue(float value) const {
  // The limits are put in order because minValue_ may be the larger one, and std::clamp needs its
  // low bound first.
  float v = std::clamp(value, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
  if (wholeNumbers_) v = std::round(v);
  return v;
}

float Slider::normalizedValue() const {
  // Equal limits would divide by zero.
  if (minValue_ == maxValue_) return 0;
  // Also works with swapped limits: minimum 10, maximum 0 and value 8 give -2 / -10 = 0.2.
  return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::Set(float value, bool notify) {
  RequireFinite(value, "value");
  const float v = ClampValue(value);
  if (v == value_) return;
  // The clamped and rounded value is what is kept, so a fraction lost to whole numbers does not
  // return when they are turned off.
  value_ = v;
  UpdateVisuals();
  if (notify) onValueChanged_.Invoke(v);
}

void Slider::SetValue(float value) { Set(value, true); }
void Slider::SetValueWithoutNotify(float value) { Set(value, false); }

void Slider::SetNormalizedValue(float value) {
  // Checked here as well as in Set, because the clamp below would quietly turn an infinity into
  // one of the ends.
  RequireFinite(value, "normalised value");
  // For whole numbers Set rounds the result: 0.26 of the range 0..10 is 2.6 and becomes 3.
  float v = minValue_ + (maxValue_ - minValue_) * std::clamp(value, 0.0f, 1.0f);
  Set(v, true);
}

void Slider::SetMinValue(float value) {
  RequireFinite(value, "minimum");
  if (minValue_ == value) return;
  minValue_ = value;
  // Passes the current value through the new limits; listeners hear of it only if it had to move.
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetMaxValue(float value) {
  RequireFinite(value, "maximum");
  if (maxValue_ == value) return;
  maxValue_ = value;
  Set(value_, true);
  // Needed although Set may have done it: with value 5 and a maximum going from 10 to 20, Set
  // returns early, yet the normalised value drops from 0.5 to 0.25.
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool value) {
  if (wholeNumbers_ == value) return;
  wholeNumbers_ = value;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetDirection(SlideDirection direction) {
  if (direction_ == direction) return;
  direction_ = direction;
  UpdateVisuals();
}

void Slider::SetFillRect(RectTransform* rect) {
  fillRect_ = Handle<RectTransform>(rect);
  UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* rect) {
  handleRect_ = Handle<RectTransform>(rect);
  UpdateVisuals();
}

// Writes value_ directly, as Set would throw on a non-finite value and could notify listeners.
void Slider::Enabled() {
  Selectable::Enabled();
  // Designer values may be out of range (set field by field, or copied by a clone).
  value_ = std::isfinite(value_) ? ClampValue(value_) : minValue_;
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  const float n = normalizedValue();
  if (RectTransform* fill = fillRect_.get()) {
    Vector2 lo{0, 0};
    Vector2 hi{1, 1};
    // The fill spans from the start of the direction to the value.
    if (SlideReversed(direction_)) {
      // A reversed fill is pinned at the far end, so its low anchor moves: a normalised value of
      // 0.25 spans 0.75..1.
      SlideComponent(lo, direction_) = SlideFlip(n, direction_);
    } else {
      SlideComponent(hi, direction_) = n;
    }
    fill->SetAnchorMin(lo);
    fill->SetAnchorMax(hi);
  }
  if (RectTransform* handle = handleRect_.get()) {
    Vector2 lo{0, 0};
    Vector2 hi{1, 1};
    const float at = SlideFlip(n, direction_);
    // Both anchors meet at the value, so they give the handle a place along the axis but no
    // length.
    SlideComponent(lo, direction_) = at;
    SlideComponent(hi, direction_) = at;
    handle->SetAnchorMin(lo);
    handle->SetAnchorMax(hi);
  }
}

bool Slider::MayDrag(const PointerEventData& eventData) const {
  return IsActive() && IsInteractable() && eventData.button == PointerButton::Left;
}

// Measures along the handle's parent, else the fill's parent, else this object's own rect. The
// value jumps to the pointer, with no grab offset; a pointer that does not map leaves it
// unchanged.
void Slider::UpdateDrag(const PointerEventData& eventData) {
  RectTransform* area = nullptr;
  if (RectTransform* handle = handleRect_.get()) area = handle->ParentRectTransform();
  if (area == nullptr) {
    if (RectTransform* fill = fillRect_.get()) area = fill->ParentRectTransform();
  }
  if (area == nullptr) area = dynamic_cast<RectTransform*>(&transform());
  if (area == nullptr) return;
  const auto along = PointerAlongSlide(*area, eventData.position, direction_);
  if (!along) return;
  SetNormalizedValue(std::clamp(*along, 0.0f, 1.0f));
}

void Slider::HandlePointerDown(PointerEventData& eventData) {
  Selectable::HandlePointerDown(eventData);
  // A press already sets the value, without waiting for a drag.
  if (MayDrag(eventData)) UpdateDrag(eventData);
}

void Slider::HandleInitializePotentialDrag(PointerEventData& eventData) { eventData.useDragThreshold = false; }

void Slider::HandleDrag(PointerEventData& eventData) {
  if (MayDrag(eventData)) UpdateDrag(eventData);
}

void Slider::HandleMove(AxisEventData& eventData) {
  if (!IsActive() || !IsInteractable() || !KeyOnSlideAxis(eventData.moveDir, direction_)) {
    Navigate(eventData);
    return;
  }
  // The tenth keeps the sign of the range: from 10 down to 0 it is -1, so a raising key still
  // moves towards maxValue_.
  const float step = wholeNumbers_ ? 1.0f : (maxValue_ - minValue_) * 0.1f;
  SetValue(value_ + (KeyRaisesSlide(eventData.moveDir, direction_) ? step : -step));
  // Reached at the ends of the range too, so a key that can move the value no further still does
  // not navigate away.
  eventData.Use();
}
