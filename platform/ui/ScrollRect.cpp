/*
 * Moves the content by rewriting its anchored position, with bounds and scroll positions measured
 * afresh from the two rects in the viewport's space. Drag and wheel handlers place the content
 * directly and leave their state in shared members; Tick then springs or coasts it, samples the
 * drag speed and compares the result with the stored previous values to decide whether to report.
 * CalculateOffset is the common measure of how far the content is out of bounds. While enabled,
 * scrollbars are linked both ways: their listeners set the normalised position, and
 * UpdateScrollbars writes size and value back.
 */
#include "platform/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Errors.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Scrollbar.h"

const TypeInfo& ScrollRect::StaticType() {
  // The function-local static makes the registration run once, on the first call. Templates find
  // fields by these strings, so renaming one breaks the documents that use it.
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<ScrollRect, Component>("ScrollRect")
                                    .Field("content", &ScrollRect::content_)
                                    .Field("viewport", &ScrollRect::viewport_)
                                    .Field("horizontal", &ScrollRect::horizontal_)
                                    .Field("vertical", &ScrollRect::vertical_)
                                    .Field("movementType", &ScrollRect::movementType_)
                                    .Field("elasticity", &ScrollRect::elasticity_)
                                    .Field("inertia", &ScrollRect::inertia_)
                                    .Field("decelerationRate", &ScrollRect::decelerationRate_)
                                    .Field("scrollSensitivity", &ScrollRect::scrollSensitivity_)
                                    .Field("horizontalScrollbar", &ScrollRect::horizontalScrollbar_)
                                    .Field("verticalScrollbar", &ScrollRect::verticalScrollbar_)
                                    .Field("onValueChanged", &ScrollRect::onValueChanged_)
                                    .Method("StopMovement", &ScrollRect::StopMovement)
                                    .Method("SetHorizontalNormalizedPosition", &ScrollRect::SetHorizontalNormalizedPosition)
                                    .Method("SetVerticalNormalizedPosition", &ScrollRect::SetVerticalNormalizedPosition)
                                    .Done();
  return type;
}

namespace {
// Lets one loop serve both axes: 0 is x, anything else y. This overload returns a reference so
// callers can assign through it; temporaries such as size() take the const one below.
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

void RequireNonNegative(float value, const char* what) {
  // The finite test is needed as well because NaN < 0 is false. Setters call this before
  // assigning, so a refused value leaves the old one in place.
  if (!std::isfinite(value) || value < 0) {
    throw ArgumentOutOfRangeError(std::string("scroll rect ") + what + " must be finite and not negative");
  }
}

// Resistance of an elastic drag past the bounds: the further out, the less the content follows.
float RubberDelta(float overStretching, float viewSize) {
  if (!(viewSize > 0)) return 0;
  // The result keeps the sign of overStretching and its size stays below viewSize. In a view of
  // 100, 50 past the edge gives 100 * (1 - 1/1.275), about 21.6, and 200 past gives about 52.4.
  return (1 - (1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1))) * viewSize *
         (overStretching < 0 ? -1.0f : 1.0f);
}

// A critically damped spring towards target, reaching it in about smoothTime.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  // An elasticity of 0 is allowed, so this floor keeps the division below finite.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2 / smoothTime;
  const float x = omega * dt;
  const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  if ((target - current > 0) == (output > target)) {  // overshot: stop at the target
    output = target;
    velocity = 0;
  }
  return output;
}
}  // namespace

void ScrollRect::SetContent(RectTransform* content) {
  content_ = Handle<RectTransform>(content);
  // The stored values describe the old content. Dropping them first means a null content leaves no
  // baseline, while a new one is compared from where it stands now.
  hasPrev_ = false;
  UpdatePrevData();
}

void ScrollRect::SetViewport(RectTransform* viewport) {
  viewport_ = Handle<RectTransform>(viewport);
  hasPrev_ = false;
  UpdatePrevData();
}

RectTransform* ScrollRect::viewRect() const {
  if (RectTransform* v = viewport_.get()) return v;
  // Null when this object's transform is not a RectTransform; the bounds methods then return empty
  // bounds.
  return dynamic_cast<RectTransform*>(&transform());
}

void ScrollRect::SetElasticity(float seconds) {
  RequireNonNegative(seconds, "elasticity");
  elasticity_ = seconds;
}

void ScrollRect::SetDecelerationRate(float rate) {
  RequireNonNegative(rate, "deceleration rate");
  decelerationRate_ = rate;
}

void ScrollRect::SetScrollSensitivity(float value) {
  RequireNonNegative(value, "scroll sensitivity");
  scrollSensitivity_ = value;
}

void ScrollRect::SetHorizontalScrollbar(Scrollbar* scrollbar) {
  // Must come before the handle changes, since detaching goes through the handles and the old bar
  // would otherwise keep its listener. Both bars are detached because AttachScrollbars adds both
  // again, which would leave the other one with two listeners.
  DetachScrollbars();
  horizontalScrollbar_ = Handle<Scrollbar>(scrollbar);
  if (IsActiveAndEnabled()) AttachScrollbars();
  UpdateScrollbars(CalculateOffset({}));
}

void ScrollRect::SetVerticalScrollbar(Scrollbar* scrollbar) {
  DetachScrollbars();
  verticalScrollbar_ = Handle<Scrollbar>(scrollbar);
  if (IsActiveAndEnabled()) AttachScrollbars();
  UpdateScrollbars(CalculateOffset({}));
}

void ScrollRect::AttachScrollbars() {
  if (Scrollbar* h = horizontalScrollbar_.get()) {
    h->onValueChanged().AddListener(Delegate<void(float)>::Bind(this, &ScrollRect::SetHorizontalNormalizedPosition));
  }
  if (Scrollbar* v = verticalScrollbar_.get()) {
    v->onValueChanged().AddListener(Delegate<void(float)>::Bind(this, &ScrollRect::SetVerticalNormalizedPosition));
  }
}

void ScrollRect::DetachScrollbars() {
  if (Scrollbar* h = horizontalScrollbar_.get()) {
    // Built from the same object and method as in AttachScrollbars, so that it matches the
    // listener added there.
    h->onValueChanged().RemoveListener(Delegate<void(float)>::Bind(this, &ScrollRect::SetHorizontalNormalizedPosition));
  }
  if (Scrollbar* v = verticalScrollbar_.get()) {
    v->onValueChanged().RemoveListener(Delegate<void(float)>::Bind(this, &ScrollRect::SetVerticalNormalizedPosition));
  }
}

bool ScrollRect::IsActive() const { return IsActiveAndEnabled() && content_.get() != nullptr; }

void ScrollRect::Enabled() {
  // Bars set as designer fields bypass the setters, so this is where they get their listeners.
  AttachScrollbars();
  UpdateScrollbars(CalculateOffset({}));
  hasPrev_ = false;
  UpdatePrevData();
}

void ScrollRect::Disabled() {
  DetachScrollbars();
  // A drag or glide cut short by disabling does not resume on enabling: HandleDrag ignores moves
  // until a new HandleBeginDrag.
  dragging_ = false;
  scrolling_ = false;
  velocity_ = {};
}

ScrollRect::Bounds ScrollRect::ViewBounds() const {
  const RectTransform* view = viewRect();
  if (view == nullptr) return {};
  const Rect r = view->rect();
  return {r.min(), r.max()};
}

ScrollRect::Bounds ScrollRect::ContentBounds() const {
  const RectTransform* content = content_.get();
  const RectTransform* view = viewRect();
  if (content == nullptr || view == nullptr) return {};
  // Inverted infinities let the first corner replace both ends. Taking the extremes of the corners
  // gives an upright box even when the content is rotated relative to the view.
  Bounds b{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
  for (const Vector3& corner : content->GetWorldCorners()) {
    const auto local = view->WorldToLocal({corner.x, corner.y});
    if (!local) return {};
    b.min = {std::min(b.min.x, local->x), std::min(b.min.y, local->y)};
    b.max = {std::max(b.max.x, local->x), std::max(b.max.y, local->y)};
  }
  // A content smaller than the view is as large as the view there, placed by its pivot.
  const Bounds view_ = ViewBounds();
  const Vector2 pivot = content->pivot();
  for (int axis = 0; axis < 2; ++axis) {
    const float excess = At(view_.size(), axis) - At(b.size(), axis);
    if (excess > 0) {
      // The missing size is split by the pivot: a content 60 wide in a view of 100 with pivot 0.25
      // grows 10 to the left and 30 to the right.
      At(b.min, axis) -= excess * At(pivot, axis);
      At(b.max, axis) += excess * (1 - At(pivot, axis));
    }
  }
  return b;
}

// The result is added to the position to close the gap. With a view from 0 to 100 and content from
// -150 to 50, the right edge falls 50 short, so offset.x is 50. ContentBounds makes the content at
// least as large as the view, so apart from rounding only one side of an axis can show a gap and
// else-if is enough. An axis with scrolling off gives 0.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType_ == ScrollMovementType::Unrestricted || content_.get() == nullptr) return offset;
  const Bounds view = ViewBounds();
  const Bounds content = ContentBounds();
  const Vector2 min = content.min + delta;
  const Vector2 max = content.max + delta;
  if (horizontal_) {
    if (min.x > view.min.x) {
      offset.x = view.min.x - min.x;
    } else if (max.x < view.max.x) {
      offset.x = view.max.x - max.x;
    }
  }
  if (vertical_) {
    if (max.y < view.max.y) {
      offset.y = view.max.y - max.y;
    } else if (min.y > view.min.y) {
      offset.y = view.min.y - min.y;
    }
  }
  return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* content = content_.get();
  if (content == nullptr) return;
  const Vector2 current = content->anchoredPosition();
  // An axis with scrolling off keeps its current coordinate, so callers can compute both axes
  // freely.
  if (!horizontal_) position.x = current.x;
  if (!vertical_) position.y = current.y;
  if (!(position == current)) content->SetAnchoredPosition(position);
}

float ScrollRect::NormalizedOnAxis(int axis) const {
  const Bounds view = ViewBounds();
  const Bounds content = ContentBounds();
  const float hidden = At(content.size(), axis) - At(view.size(), axis);
  // Nothing is hidden here, so dividing would be by zero or by rounding noise.
  if (hidden <= 0.001f) return At(view.min, axis) > At(content.min, axis) ? 1.0f : 0.0f;
  // With a view from 0 to 100 and content from -50 to 150, 100 is hidden and 50 of it lies before
  // the view, which reads 0.5.
  return (At(view.min, axis) - At(content.min, axis)) / hidden;
}

float ScrollRect::horizontalNormalizedPosition() const { return NormalizedOnAxis(0); }
float ScrollRect::verticalNormalizedPosition() const { return NormalizedOnAxis(1); }

void ScrollRect::SetNormalizedOnAxis(float value, int axis) {
  if (!std::isfinite(value)) throw ArgumentOutOfRangeError("a normalised scroll position must be finite");
  RectTransform* content = content_.get();
  if (content == nullptr) return;
  const Bounds view = ViewBounds();
  const Bounds bounds = ContentBounds();
  const float hidden = At(bounds.size(), axis) - At(view.size(), axis);
  // The inverse of NormalizedOnAxis. With a view from 0 to 100, content 300 wide and value 0.25,
  // 200 is hidden and the content's start belongs at -50; if it is at -120, the move is 70. The
  // horizontal_ and vertical_ switches are not consulted here.
  const float wantedMin = At(view.min, axis) - value * hidden;
  Vector2 position = content->anchoredPosition();
  const float move = wantedMin - At(bounds.min, axis);
  // Tiny moves are skipped, so rounding in a value that was just read back does not shift the
  // content.
  if (std::fabs(move) > 0.01f) {
    At(position, axis) += move;
    content->SetAnchoredPosition(position);
  }
  At(velocity_, axis) = 0;
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalizedOnAxis(value, 0); }
void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalizedOnAxis(value, 1); }
void ScrollRect::SetNormalizedPosition(Vector2 value) {
  SetNormalizedOnAxis(value.x, 0);
  SetNormalizedOnAxis(value.y, 1);
}

void ScrollRect::HandleInitializePotentialDrag(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  // A press stops a gliding content before any drag has begun.
  velocity_ = {};
}

void ScrollRect::HandleBeginDrag(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left || !IsActive()) return;
  const auto local = viewRect()->WorldToLocal(eventData.position);
  if (!local) return;
  // Both starting points are kept because HandleDrag places the content from the total pointer
  // travel, not step by step. Clamping and resistance therefore do not add up, and returning the
  // pointer to its start returns the content too.
  pointerStartLocal_ = *local;
  contentStartPosition_ = content_->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::HandleDrag(PointerEventData& eventData) {
  if (!dragging_ || eventData.button != PointerButton::Left || !IsActive()) return;
  const auto local = viewRect()->WorldToLocal(eventData.position);
  if (!local) return;
  Vector2 position = contentStartPosition_ + (*local - pointerStartLocal_);
  // The bounds are measured where the content is now, so the delta is the wanted position minus
  // the current one.
  const Vector2 offset = CalculateOffset(position - content_->anchoredPosition());
  position = position + offset;
  if (movementType_ == ScrollMovementType::Elastic) {
    const Vector2 viewSize = ViewBounds().size();
    // Adding the offset put the content exactly on its edge; this lets part of the excess back in.
    // An offset of -50 in a view of 100 leaves it about 21.6 past the edge.
    if (offset.x != 0) position.x -= RubberDelta(offset.x, viewSize.x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, viewSize.y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::HandleEndDrag(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  // The velocity is left alone, so Tick can carry the content on from the speed of the drag.
  dragging_ = false;
}

void ScrollRect::HandleScroll(PointerEventData& eventData) {
  if (!IsActive()) return;
  Vector2 delta = eventData.scrollDelta;
  // A one-axis view takes the larger wheel axis as its own.
  if (vertical_ && !horizontal_) {
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal_ && !vertical_) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  // Subtracted because showing what lies above means moving the content down: a delta of (0, 3) at
  // sensitivity 10 lowers y by 30.
  Vector2 position = content_->anchoredPosition() - delta * scrollSensitivity_;
  if (movementType_ == ScrollMovementType::Clamped) position = position + CalculateOffset(position - content_->anchoredPosition());
  // Makes the next Tick use a three times slower spring, so that the elastic pull does not fight
  // the wheel; Tick clears it at its end.
  scrolling_ = true;
  SetContentAnchoredPosition(position);
}

void ScrollRect::Tick() {
  RectTransform* content = content_.get();
  if (content == nullptr) return;
  const float dt = Time::Delta();
  Vector2 offset = CalculateOffset({});
  // A drag owns the position, so spring and inertia wait until it ends. With dt at 0 nothing moves
  // here.
  if (!dragging_ && dt > 0 && (!(offset == Vector2{}) || !(velocity_ == Vector2{}))) {
    Vector2 position = content->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType_ == ScrollMovementType::Elastic && At(offset, axis) != 0) {
        float speed = At(velocity_, axis);
        const float smoothTime = scrolling_ ? elasticity_ * 3.0f : elasticity_;
        At(position, axis) = SmoothDamp(At(position, axis), At(position, axis) + At(offset, axis), speed, smoothTime, dt);
        // Speeds below 1 are cut to zero so that movement ends; the spring still continues while
        // an offset remains.
        if (std::fabs(speed) < 1) speed = 0;
        At(velocity_, axis) = speed;
      } else if (inertia_) {
        // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, a speed
        // of 1000 is about 367 after half a second and 135 after a full one, however many frames
        // that takes.
        At(velocity_, axis) *= std::pow(decelerationRate_, dt);
        if (std::fabs(At(velocity_, axis)) < 1) At(velocity_, axis) = 0;
        At(position, axis) += At(velocity_, axis) * dt;
      } else {
        At(velocity_, axis) = 0;
      }
    }
    if (movementType_ == ScrollMovementType::Clamped) {
      // Measured again because inertia may have carried the new position past an edge since the
      // first offset was taken.
      offset = CalculateOffset(position - content->anchoredPosition());
      position = position + offset;
    }
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia_ && dt > 0) {
    // Needs the position of the previous frame, so it must run before UpdatePrevData. The blend
    // smooths jitter: at dt 1/60 a sixth of the difference is taken, from 0.1 on all of it.
    // Holding the pointer still lets the velocity fade, so a late release hardly glides.
    const Vector2 moved = (content->anchoredPosition() - prevPosition_) / dt;
    const float t = std::min(1.0f, dt * 10);
    velocity_ = velocity_ + (moved - velocity_) * t;
  }
  if (!horizontal_) velocity_.x = 0;
  if (!vertical_) velocity_.y = 0;
  const bool changed = !hasPrev_ || !(content->anchoredPosition() == prevPosition_) ||
                       !(ViewBounds() == prevViewBounds_) || !(ContentBounds() == prevContentBounds_);
  if (changed) {
    UpdateScrollbars(CalculateOffset({}));
    // Stored before the listeners run, so a move made by a listener counts as a change in the next
    // Tick.
    UpdatePrevData();
    onValueChanged_.Invoke(normalizedPosition());
  }
  scrolling_ = false;
}

void ScrollRect::UpdateScrollbars(Vector2 offset) {
  const Bounds view = ViewBounds();
  const Bounds content = ContentBounds();
  if (Scrollbar* h = horizontalScrollbar_.get()) {
    // The handle shrinks while the content is pulled out of bounds: a view of 100, an offset of 20
    // and content of 400 give 80 / 400 = 0.2. Content without width fills the bar.
    const float size = content.size().x > 0 ? (view.size().x - std::fabs(offset.x)) / content.size().x : 1.0f;
    h->SetSize(std::clamp(size, 0.0f, 1.0f));
    // A notifying setter would come back through SetHorizontalNormalizedPosition and zero the
    // velocity, ending a glide.
    h->SetValueWithoutNotify(horizontalNormalizedPosition());
  }
  if (Scrollbar* v = verticalScrollbar_.get()) {
    const float size = content.size().y > 0 ? (view.size().y - std::fabs(offset.y)) / content.size().y : 1.0f;
    v->SetSize(std::clamp(size, 0.0f, 1.0f));
    v->SetValueWithoutNotify(verticalNormalizedPosition());
  }
}

void ScrollRect::UpdatePrevData() {
  RectTransform* content = content_.get();
  if (content == nullptr) return;
  prevPosition_ = content->anchoredPosition();
  prevViewBounds_ = ViewBounds();
  prevContentBounds_ = ContentBounds();
  hasPrev_ = true;
}
