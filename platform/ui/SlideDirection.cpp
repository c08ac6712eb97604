/*
 * Maps between positions on an area's axis and values along a slide direction, so that sliders and
 * scrollbars can do their sums as if values always grew from 0 to 1.
 */
#include "platform/ui/SlideDirection.h"

#include "platform/ui/RectTransform.h"

int SlideAxis(SlideDirection direction) {
  return (direction == SlideDirection::LeftToRight || direction == SlideDirection::RightToLeft) ? 0 : 1;
}

bool SlideReversed(SlideDirection direction) {
  return direction == SlideDirection::RightToLeft || direction == SlideDirection::TopToBottom;
}

float SlideFlip(float along, SlideDirection direction) { return SlideReversed(direction) ? 1 - along : along; }

float& SlideComponent(Vector2& point, SlideDirection direction) {
  return SlideAxis(direction) == 0 ? point.x : point.y;
}

std::optional<float> PointerAlongSlide(const RectTransform& area, Vector2 pointer, SlideDirection direction) {
  const auto local = area.WorldToLocal(pointer);
  if (!local) return std::nullopt;
  const Rect r = area.rect();
  const bool horizontal = SlideAxis(direction) == 0;
  const float length = horizontal ? r.width : r.height;
  // Written this way round so that NaN is refused along with zero and negative lengths.
  if (!(length > 0)) return std::nullopt;
  // The rect's own origin is subtracted first: with x -100 and width 200, a local x of 50 gives
  // 0.75, or 0.25 from right to left.
  return SlideFlip(horizontal ? (local->x - r.x) / r.width : (local->y - r.y) / r.height, direction);
}

bool KeyOnSlideAxis(MoveDirection key, SlideDirection direction) {
  // Without this, None would count as a vertical key.
  if (key == MoveDirection::None) return false;
  const bool horizontalKey = key == MoveDirection::Left || key == MoveDirection::Right;
  return horizontalKey == (SlideAxis(direction) == 0);
}

// Does not check the axis, so ask KeyOnSlideAxis first. Right on RightToLeft gives false: it
// lowers the value.
bool KeyRaisesSlide(MoveDirection key, SlideDirection direction) {
  const bool increase = key == MoveDirection::Right || key == MoveDirection::Up;
  return increase != SlideReversed(direction);
}
