/*
 * Keeps a raw value in 0..1 and hands out its snapped form, which callers, listeners and the
 * handle get. Presses, drags and direction keys are turned into a new value that goes through
 * SetValue, so clamping, moving the handle and notifying follow one path. The handle starts at
 * value * (1 - size), and the drag code inverts that formula, so the two must change together.
 * Fields bound in the type registry bypass the setters, so Enabled brings them back into range.
 */
#include "platform/ui/Scrollbar.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Errors.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& Scrollbar::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<Scrollbar, Selectable>("Scrollbar")
                                    .Field("value", &Scrollbar::value_)
                                    .Field("size", &Scrollbar::size_)
                                    .Field("numberOfSteps", &Scrollbar::numberOfSteps_)
                                    .Field("direction", &Scrollbar::direction_)
                                    .Field("handleRect", &Scrollbar::handleRect_)
                                    .Field("onValueChanged", &Scrollbar::onValueChanged_)
                                    .Method("SetValue", &Scrollbar::SetValue)
                                    .Method("SetValueWithoutNotify", &Scrollbar::SetValueWithoutNotify)
                                    .Method("SetSize", &Scrollbar::SetSize)
                                    .Done();
  return type;
}

namespace {
void RequireFinite(float value, const char* what) {
  // Checked before any clamp, since std::clamp hands NaN straight back.
  if (!std::isfinite(value)) throw ArgumentOutOfRangeError(std::string("scrollbar ") + what + " must be finite");
}
}  // namespace

float Scrollbar::Snap(float value) const {
  float v = std::clamp(value, 0.0f, 1.0f);
  if (numberOfSteps_ > 1) {
    const float steps = static_cast<float>(numberOfSteps_ - 1);
    // With 5 steps there are 4 gaps: 0.4 * 4 = 1.6 rounds to 2, which gives 0.5.
    v = std::round(v * steps) / steps;
  }
  return v;
}

float Scrollbar::value() const { return Snap(value_); }

void Scrollbar::Set(float value, bool notify) {
  RequireFinite(value, "value");
  // The snapped values are compared, so a small drag between two stops stores a new raw value but
  // stays silent.
  const float before = this->value();
  value_ = std::clamp(value, 0.0f, 1.0f);
  // The handle moves before the listeners run, so they see it in its new place.
  UpdateVisuals();
  const float after = this->value();
  if (notify && after != before) onValueChanged_.Invoke(after);
}

void Scrollbar::SetValue(float value) { Set(value, true); }
void Scrollbar::SetValueWithoutNotify(float value) { Set(value, false); }

void Scrollbar::SetSize(float size) {
  RequireFinite(size, "size");
  size_ = std::clamp(size, 0.0f, 1.0f);
  UpdateVisuals();
}

// The raw value is left alone and value() snaps it anew, so the reading can change here without a
// call to Set; going back to 0 steps brings the raw value back.
void Scrollbar::SetNumberOfSteps(int steps) {
  if (steps < 0) throw ArgumentOutOfRangeError("a scrollbar's number of steps must not be negative");
  const float before = value();
  numberOfSteps_ = steps;
  UpdateVisuals();
  if (value() != before) onValueChanged_.Invoke(value());
}

void Scrollbar::SetDirection(SlideDirection direction) {
  direction_ = direction;
  UpdateVisuals();
}

void Scrollbar::SetHandleRect(RectTransform* rect) {
  handleRect_ = Handle<RectTransform>(rect);
  UpdateVisuals();
}

void Scrollbar::Enabled() {
  Selectable::Enabled();
  // Replaced before clamping, because NaN would pass through the clamp; listeners are not told of
  // these repairs.
  if (!std::isfinite(value_)) value_ = 0;
  if (!std::isfinite(size_)) size_ = 0.2f;
  value_ = std::clamp(value_, 0.0f, 1.0f);
  size_ = std::clamp(size_, 0.0f, 1.0f);
  UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
  RectTransform* handle = handleRect_.get();
  if (handle == nullptr) return;
  // The handle's start travels over what its length leaves free: value 0.25 and size 0.2 start it
  // at 0.2 and end it at 0.4.
  const float start = value() * (1 - size_);
  float lo = start;
  float hi = start + size_;
  if (SlideReversed(direction_)) {
    // Mirroring swaps the ends, so the old end becomes the low anchor: 0.2..0.4 turns into
    // 0.6..0.8.
    lo = SlideFlip(start + size_, direction_);
    hi = SlideFlip(start, direction_);
  }
  Vector2 min{0, 0};
  Vector2 max{1, 1};
  SlideComponent(min, direction_) = lo;
  SlideComponent(max, direction_) = hi;
  handle->SetAnchorMin(min);
  handle->SetAnchorMax(max);
}

RectTransform* Scrollbar::SlideArea() const {
  if (RectTransform* handle = handleRect_.get()) {
    if (RectTransform* parent = handle->ParentRectTransform()) return parent;
  }
  return dynamic_cast<RectTransform*>(&transform());
}

std::optional<float> Scrollbar::PointerAlong(const PointerEventData& eventData) const {
  RectTransform* area = SlideArea();
  if (area == nullptr) return std::nullopt;
  return PointerAlongSlide(*area, eventData.position, direction_);
}

bool Scrollbar::MayDrag(const PointerEventData& eventData) const {
  return IsActive() && IsInteractable() && eventData.button == PointerButton::Left;
}

void Scrollbar::HandlePointerDown(PointerEventData& eventData) {
  // Comes first and unconditionally, so the base's press handling also runs for presses that leave
  // the value alone.
  Selectable::HandlePointerDown(eventData);
  if (!MayDrag(eventData)) return;
  const auto at = PointerAlong(eventData);
  if (!at) return;
  const float start = value() * (1 - size_);
  if (*at >= start && *at <= start + size_) return;  // on the handle: a drag may follow
  // A handle of size 0 would give a page of 0 and never move, hence the tenth.
  const float page = size_ > 0 ? size_ : 0.1f;
  SetValue(value() + (*at < start ? -page : page));
}

void Scrollbar::HandleInitializePotentialDrag(PointerEventData& eventData) { eventData.useDragThreshold = false; }

void Scrollbar::HandleBeginDrag(PointerEventData& eventData) {
  if (!MayDrag(eventData)) return;
  const auto at = PointerAlong(eventData);
  const float start = value() * (1 - size_);
  // Grabbed on the handle: keep that point under the pointer; elsewhere grab the middle.
  grabOffset_ = (at && *at >= start && *at <= start + size_) ? *at - start : size_ * 0.5f;
}

void Scrollbar::HandleDrag(PointerEventData& eventData) {
  if (!MayDrag(eventData)) return;
  const auto at = PointerAlong(eventData);
  if (!at) return;
  const float free = 1 - size_;
  if (!(free > 0)) return;
  // Solves start = value * (1 - size) for the value. With size 0.2, a handle at 0.4 grabbed at
  // 0.45 has offset 0.05; the pointer at 0.65 then gives 0.6 / 0.8 = 0.75. A handle filling the
  // area has left already, as it would divide by zero.
  SetValue((*at - grabOffset_) / free);
}

void Scrollbar::HandleMove(AxisEventData& eventData) {
  if (!IsActive() || !IsInteractable() || !KeyOnSlideAxis(eventData.moveDir, direction_)) {
    Navigate(eventData);
    return;
  }
  const float step = numberOfSteps_ > 1 ? 1.0f / static_cast<float>(numberOfSteps_ - 1) : 0.1f;
  SetValue(value() + (KeyRaisesSlide(eventData.moveDir, direction_) ? step : -step));
  // Used even when the value is already at its end, where the clamp keeps it; the key does not
  // turn into navigation there.
  eventData.Use();
}
