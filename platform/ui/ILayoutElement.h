#pragma once

// What a layout asks of an element. Widths and heights are in canvas pixels; a flexible size of
// -1 means "does not stretch". The Calculate steps run before the sizes are read in a rebuild.
class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual void CalculateLayoutInputHorizontal() = 0;
  virtual void CalculateLayoutInputVertical() = 0;
  virtual float minWidth() = 0;
  virtual float preferredWidth() = 0;
  virtual float flexibleWidth() = 0;
  virtual float minHeight() = 0;
  virtual float preferredHeight() = 0;
  virtual float flexibleHeight() = 0;
  // The element with the highest priority wins when several on one object answer.
  virtual int layoutPriority() = 0;
};
