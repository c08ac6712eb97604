#pragma once
#include "platform/core/Handle.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/SlideDirection.h"
#include "platform/ui/UIEvent.h"

// A control for a number between minValue and maxValue. The value is clamped (to the range
// either way round when minValue > maxValue) and rounded with wholeNumbers; onValueChanged fires
// only when the value actually changes. The fill rect's anchors span from the start to the value
// and the handle rect's anchors sit at the value. A left press or drag on the slide area (the
// handle's parent rect, else the fill's parent, else the slider's own rect) sets the value at
// the pointer; dragging starts without waiting for the drag threshold. The direction keys of the
// slider's axis step the value (1 with wholeNumbers, else a tenth of the range); the other two
// navigate.
class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
  SHELL_OBJECT_TYPE(Slider)

 public:
  Slider() : onValueChanged_(this) {}

  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  bool wholeNumbers() const { return wholeNumbers_; }
  float value() const { return value_; }
  float normalizedValue() const;
  SlideDirection direction() const { return direction_; }
  // Each ArgumentOutOfRangeError for a non-finite number. Changing the range or wholeNumbers
  // re-clamps the value and reports it if that changes it.
  void SetMinValue(float value);
  void SetMaxValue(float value);
  void SetWholeNumbers(bool value);
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  void SetNormalizedValue(float value);
  void SetDirection(SlideDirection direction);
  RectTransform* fillRect() const { return fillRect_.get(); }
  RectTransform* handleRect() const { return handleRect_.get(); }
  void SetFillRect(RectTransform* rect);
  void SetHandleRect(RectTransform* rect);

  UIEvent<float>& onValueChanged() { return onValueChanged_; }

  void HandlePointerDown(PointerEventData& eventData) override;
  void HandleInitializePotentialDrag(PointerEventData& eventData) override;
  void HandleDrag(PointerEventData& eventData) override;
  void HandleMove(AxisEventData& eventData) override;

 protected:
  void Enabled() override;

 private:
  void Set(float value, bool notify);
  float ClampValue(float value) const;
  bool MayDrag(const PointerEventData& eventData) const;
  void UpdateDrag(const PointerEventData& eventData);
  void UpdateVisuals();

  float minValue_ = 0;
  float maxValue_ = 1;
  bool wholeNumbers_ = false;
  float value_ = 0;
  SlideDirection direction_ = SlideDirection::LeftToRight;
  Handle<RectTransform> fillRect_;
  Handle<RectTransform> handleRect_;
  UIEvent<float> onValueChanged_;
};
