#pragma once
#include <optional>

#include "platform/core/MathTypes.h"
#include "platform/ui/EventData.h"

class RectTransform;

// Which way the value of a slider or a scrollbar grows across its slide area.
enum class SlideDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// 0 for the horizontal directions, 1 for the vertical ones.
[[nodiscard]] int SlideAxis(SlideDirection direction);
// True where the value grows against its axis (right to left, top to bottom).
[[nodiscard]] bool SlideReversed(SlideDirection direction);
// A position along the axis (0 at the area's left or bottom) as a value along the direction, or a
// value as a position: the mapping is its own inverse.
[[nodiscard]] float SlideFlip(float along, SlideDirection direction);
// The x of a point on a horizontal direction, the y on a vertical one.
[[nodiscard]] float& SlideComponent(Vector2& point, SlideDirection direction);
// The pointer's value along the direction over the area's rect, not clamped to [0, 1]; none when
// the pointer does not map into the area or the area has no length on the axis.
[[nodiscard]] std::optional<float> PointerAlongSlide(const RectTransform& area, Vector2 pointer,
                                                     SlideDirection direction);
// True for the two direction keys of the direction's axis (the other two navigate).
[[nodiscard]] bool KeyOnSlideAxis(MoveDirection key, SlideDirection direction);
// True when a key of the axis raises the value (right or up, turned round by a reversed direction).
[[nodiscard]] bool KeyRaisesSlide(MoveDirection key, SlideDirection direction);
