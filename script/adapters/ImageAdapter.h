/*
 * Makes the toolkit's Image a base that script classes can extend. One class describes the
 * adapter: its name, the host type it stands for and the type name given for its objects. The
 * other is the component itself, an Image to the canvas and layout code and joined to the script
 * side through AdapterLink. A toolkit call on one of the overridden virtuals therefore lands in
 * that object first, and from there goes to script or back to Image.
 */
#pragma once
#include "platform/script/AdapterLink.h"
#include "platform/script/OverrideRecord.h"
#include "platform/ui/Image.h"

// Script classes derived from the UI toolkit's image. The 55 overridable members, in slot order
// (docs/ui-toolkit.md), forward to the script class's override of the same C++ name (Created,
// color, SetColor, OnPopulateMesh, ...) and run the image's own behaviour when there is none.
class ImageAdapter final : public ComponentAdapterOf<class ImageAdapterObject> {
 public:
  const char* Name() const override { return "ImageAdapter"; }
  // Gives the type of Image rather than of ImageAdapterObject, because Image is the base that
  // script classes derive from.
  const TypeInfo& AdaptedType() const override { return Image::StaticType(); }
  std::string AdaptorTypeName() const override { return "ImageAdapter.Adapter"; }
};

// Each signature has to match Image's exactly, const included. The override keyword turns a
// mismatch into a compile error instead of a new member that the toolkit would not call.
class ImageAdapterObject final : public Image, public AdapterLink {
  SHELL_OBJECT_TYPE(ImageAdapterObject)

 public:
  void Created() override;
  void Enabled() override;
  void Started() override;
  void Disabled() override;
  void Destroying() override;
  bool IsActive() const override;
  void OnRectTransformDimensionsChange() override;
  void OnBeforeTransformParentChanged() override;
  void OnTransformParentChanged() override;
  void OnDidApplyAnimationProperties() override;
  void OnCanvasGroupChanged() override;
  void OnCanvasHierarchyChanged() override;
  Color color() const override;
  void SetColor(Color value) override;
  bool raycastTarget() const override;
  void SetRaycastTarget(bool value) override;
  void SetAllDirty() override;
  void SetLayoutDirty() override;
  void SetVerticesDirty() override;
  void SetMaterialDirty() override;
  Material defaultMaterial() const override;
  Material material() const override;
  void SetMaterial(Material value) override;
  Material materialForRendering() const override;
  Handle<Texture> mainTexture() const override;
  void OnCullingChanged() override;
  void Rebuild(CanvasUpdate update) override;
  void LayoutComplete() override;
  void GraphicUpdateComplete() override;
  void UpdateMaterial() override;
  void UpdateGeometry() override;
  void OnPopulateMesh(VertexHelper& toFill) override;
  void SetNativeSize() override;
  bool Raycast(Vector2 sp, const Camera* eventCamera) override;
  void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha) override;
  // Shares its C++ name with the overload above and differs only in the trailing useRGB, so the
  // parameter count, five against four, is what tells the two apart.
  void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) override;
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) override;
  Material GetModifiedMaterial(const Material& baseMaterial) const override;
  void Cull(Rect clipRect, bool validRect) override;
  void SetClipRect(Rect clipRect, bool validRect) override;
  void SetClipSoftness(Vector4 clipSoftness) override;
  void RecalculateClipping() override;
  void RecalculateMasking() override;
  void OnBeforeSerialize() override;
  void OnAfterDeserialize() override;
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  float minWidth() override;
  float preferredWidth() override;
  float flexibleWidth() override;
  float minHeight() override;
  float preferredHeight() override;
  float flexibleHeight() override;
  int layoutPriority() override;
  bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;
};
