#pragma once
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Texture.h"
#include "platform/ui/Material.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/VertexHelper.h"

class Canvas;
class RectTransform;

// The steps of a canvas rebuild, in the order a rebuild runs them.
enum class CanvasUpdate { Prelayout, Layout, PostLayout, PreRender, LatePreRender };

// Base of everything drawn on a canvas. Holds the colour and the pointer-target flag, marks what
// needs rebuilding (the root canvas's GUI pass consumes the marks: layout inputs, then geometry
// through OnPopulateMesh, then the material), and runs cross-fades of its drawing tint.
//
// The tint (rendererColor) is separate from color(): transitions fade the tint so the designer's
// colour is kept; what is drawn is color() multiplied by the tint. Cross-fades advance once per
// frame from the frame after they start, by the scaled or the unscaled frame time, while the
// graphic is active and enabled; a fade started on an inactive graphic applies at once.
//
// Every public virtual is an override point for script subclasses (through an adapter that
// forwards each one); the life steps are public here for that reason. Call them only as the base
// step from an override.
class Graphic : public Component {
  SHELL_OBJECT_TYPE(Graphic)

 public:
  // Life steps: Enabled marks everything dirty; Disabled finishes a running fade at its target.
  void Created() override;
  void Enabled() override;
  void Started() override;
  void Disabled() override;
  void Destroying() override;
  // Active in the hierarchy and enabled.
  virtual bool IsActive() const;

  virtual void OnRectTransformDimensionsChange();
  virtual void OnBeforeTransformParentChanged();
  virtual void OnTransformParentChanged();
  virtual void OnDidApplyAnimationProperties();
  virtual void OnCanvasGroupChanged();
  virtual void OnCanvasHierarchyChanged();

  virtual Color color() const;
  virtual void SetColor(Color value);
  // Whether the pointer can hit this graphic (the event system skips it when false).
  virtual bool raycastTarget() const;
  virtual void SetRaycastTarget(bool value);

  virtual void SetAllDirty();
  virtual void SetLayoutDirty();
  virtual void SetVerticesDirty();
  virtual void SetMaterialDirty();

  virtual Material defaultMaterial() const;
  // The material set, or the default one when none is set.
  virtual Material material() const;
  // An empty name goes back to the default material.
  virtual void SetMaterial(Material value);
  virtual Material materialForRendering() const;
  // Empty for a plain graphic.
  virtual Handle<Texture> mainTexture() const;

  virtual void OnCullingChanged();
  virtual void Rebuild(CanvasUpdate update);
  // Notifications after the layout and the graphic steps of a rebuild; nothing to finish here.
  virtual void LayoutComplete();
  virtual void GraphicUpdateComplete();
  virtual void UpdateMaterial();
  virtual void UpdateGeometry();
  // A plain graphic is one quad over its rect in its colour.
  virtual void OnPopulateMesh(VertexHelper& toFill);
  // A plain graphic has no natural size: nothing changes.
  virtual void SetNativeSize();
  // Whether a screen point hits this graphic: active, not culled, inside the rect, and accepted
  // by every raycast filter on this object and its ancestors up to its root canvas.
  virtual bool Raycast(Vector2 sp, const Camera* eventCamera);
  virtual void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha);
  // Without useRGB the tint keeps its red, green and blue; without useAlpha its alpha; with
  // neither nothing happens.
  virtual void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
  virtual void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

  // ---- not override points
  RectTransform* rectTransform() const;
  // The nearest canvas on this object or an ancestor, or nullptr.
  Canvas* canvas() const;
  Color rendererColor() const { return tint_; }
  Color DisplayedColor() const;
  bool IsCrossFading() const { return fade_.running; }
  bool culled() const { return culled_; }

  bool IsLayoutDirty() const { return layoutDirty_; }
  bool IsVerticesDirty() const { return verticesDirty_; }
  bool IsMaterialDirty() const { return materialDirty_; }
  // How many times the vertices were marked and rebuilt, for tools and tests.
  std::uint64_t verticesDirtyCount() const { return verticesDirtyCount_; }
  std::uint64_t geometryUpdateCount() const { return geometryUpdateCount_; }
  // The mesh and material of the last rebuild.
  const VertexHelper& mesh() const { return mesh_; }
  const Material& renderedMaterial() const { return renderedMaterial_; }

 protected:
  void Tick() override;
  // Sets the culled state and reports a change through OnCullingChanged.
  void SetCulled(bool culled);

  Color color_ = Color::White();
  bool raycastTarget_ = true;
  Material material_;

 private:
  struct Fade {
    bool running = false;
    Color from, to;
    float duration = 0;
    float elapsed = 0;
    bool ignoreTimeScale = false;
    std::int64_t startFrame = 0;
  };
  Color tint_ = Color::White();
  Fade fade_;
  bool culled_ = false;
  bool layoutDirty_ = false;
  bool verticesDirty_ = false;
  bool materialDirty_ = false;
  std::uint64_t verticesDirtyCount_ = 0;
  std::uint64_t geometryUpdateCount_ = 0;
  VertexHelper mesh_;
  Material renderedMaterial_;
  Handle<Canvas> canvasBeforeMove_;
};
