#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

class RectTransform;

// The drawing surface of a UI tree. On a root object it gives the root rect its size (the
// reference resolution, in canvas pixels) and orders the tree against other canvases: a higher
// sortingOrder draws, and so catches the pointer, on top; equal orders follow the roots' order.
// A canvas below another canvas is part of its root canvas's drawing order and sorts with it.
// Each GUI pass the root canvas first lets its CanvasScaler (if any) follow the screen, then
// rebuilds the dirty graphics of its tree.
class Canvas : public Component {
  SHELL_OBJECT_TYPE(Canvas)

 public:
  Vector2 referenceResolution() const { return referenceResolution_; }
  // ArgumentOutOfRangeError unless both components are finite and positive.
  void SetReferenceResolution(Vector2 resolution);
  // Screen pixels per canvas pixel: 1 unless a CanvasScaler on this object sets it. Labels
  // rasterise their glyphs at fontSize times this, so text stays sharp however large the screen.
  float scaleFactor() const { return scaleFactor_; }
  // The scaler's entry: the canvas's size and its scale together. A change of scale makes every
  // graphic of the tree rebuild. ArgumentOutOfRangeError as for the resolution, or for a scale
  // that is not positive and finite.
  void SetScale(float scaleFactor, Vector2 resolution);
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }

  // No canvas on an ancestor.
  bool isRootCanvas() const;
  Canvas* rootCanvas();
  // nullptr when the object was made with a plain Transform.
  RectTransform* rectTransform() const;

  // Rebuilds the dirty graphics of this canvas's tree that are active: layout inputs first, then
  // the clippers of the tree (which cull), then geometry and materials of what is not culled. A
  // graphic whose rebuild throws is logged and the others go on.
  void RebuildGraphics();

  // Active, enabled root canvases in draw order: lowest sortingOrder first, then the roots' order.
  static std::vector<Canvas*> ActiveRootCanvases();

 protected:
  void Created() override;
  void GuiPass() override;

 private:
  Vector2 referenceResolution_{1280, 720};
  int sortingOrder_ = 0;
  float scaleFactor_ = 1;
};
