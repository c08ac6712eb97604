/*
 * Forwards the virtual members of a UI Image to a script class derived from it. Every forwarder
 * makes the same choice: without a linked script, or when ShouldRunBase answers yes, the call goes
 * to Image; otherwise the member's record in gSlots calls the script with the same arguments. Just
 * one of the two is chosen, so an override that wants Image's behaviour as well has to call the
 * base itself. The records are shared, so what differs per object comes in through Domain() and
 * *this.
 */
#include "script/adapters/ImageAdapter.h"

#include "platform/core/TypeRegistry.h"
#include "script/adapters/UiValueArgs.h"

namespace {
// The override records of the 55 members, in slot order, shared by every adapter object.
struct ImageSlots {
  // The number ties a slot to its forwarder, and the string is the member name on the script side.
  // A new member needs a slot and a forwarder that agree; a wrong number would run another
  // member's override.
  OverrideRecord m1{"Created"};
  OverrideRecord m2{"Enabled"};
  OverrideRecord m3{"Started"};
  OverrideRecord m4{"Disabled"};
  OverrideRecord m5{"Destroying"};
  OverrideRecord m6{"IsActive"};
  OverrideRecord m7{"OnRectTransformDimensionsChange"};
  OverrideRecord m8{"OnBeforeTransformParentChanged"};
  OverrideRecord m9{"OnTransformParentChanged"};
  OverrideRecord m10{"OnDidApplyAnimationProperties"};
  OverrideRecord m11{"OnCanvasGroupChanged"};
  OverrideRecord m12{"OnCanvasHierarchyChanged"};
  // A writable property takes two slots, a getter under the plain name and a setter with the
  // prefix Set. A class may override one and leave the other to Image.
  OverrideRecord m13{"color"};
  OverrideRecord m14{"SetColor"};
  OverrideRecord m15{"raycastTarget"};
  OverrideRecord m16{"SetRaycastTarget"};
  OverrideRecord m17{"SetAllDirty"};
  OverrideRecord m18{"SetLayoutDirty"};
  OverrideRecord m19{"SetVerticesDirty"};
  OverrideRecord m20{"SetMaterialDirty"};
  OverrideRecord m21{"defaultMaterial"};
  OverrideRecord m22{"material"};
  OverrideRecord m23{"SetMaterial"};
  OverrideRecord m24{"materialForRendering"};
  OverrideRecord m25{"mainTexture"};
  OverrideRecord m26{"OnCullingChanged"};
  OverrideRecord m27{"Rebuild"};
  OverrideRecord m28{"LayoutComplete"};
  OverrideRecord m29{"GraphicUpdateComplete"};
  OverrideRecord m30{"UpdateMaterial"};
  OverrideRecord m31{"UpdateGeometry"};
  OverrideRecord m32{"OnPopulateMesh"};
  OverrideRecord m33{"SetNativeSize"};
  OverrideRecord m34{"Raycast"};
  // Both overloads carry the same script name, so one Lua function serves the four-argument and
  // the five-argument form.
  OverrideRecord m35{"CrossFadeColor"};
  OverrideRecord m36{"CrossFadeColor"};
  OverrideRecord m37{"CrossFadeAlpha"};
  OverrideRecord m38{"GetModifiedMaterial"};
  OverrideRecord m39{"Cull"};
  OverrideRecord m40{"SetClipRect"};
  OverrideRecord m41{"SetClipSoftness"};
  OverrideRecord m42{"RecalculateClipping"};
  OverrideRecord m43{"RecalculateMasking"};
  OverrideRecord m44{"OnBeforeSerialize"};
  OverrideRecord m45{"OnAfterDeserialize"};
  OverrideRecord m46{"CalculateLayoutInputHorizontal"};
  OverrideRecord m47{"CalculateLayoutInputVertical"};
  OverrideRecord m48{"minWidth"};
  OverrideRecord m49{"preferredWidth"};
  OverrideRecord m50{"flexibleWidth"};
  OverrideRecord m51{"minHeight"};
  OverrideRecord m52{"preferredHeight"};
  OverrideRecord m53{"flexibleHeight"};
  OverrideRecord m54{"layoutPriority"};
  OverrideRecord m55{"IsRaycastLocationValid"};
};
// Namespace scope rather than a function-local static: the forwarders run on every draw and
// layout pass, and need no initialisation guard.
ImageSlots gSlots;
// gSlots is not const, so the const members below can use the records as well.
ImageSlots& Slots() { return gSlots; }
}  // namespace

// Registers the type at the first call, as a subtype of Image; later calls return the same
// reference.
const TypeInfo& ImageAdapterObject::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<ImageAdapterObject, Image>("ImageAdapter.Adapter").Done();
  return type;
}

// A call that arrives while no script is linked runs Image::Created alone, and nothing here
// repeats it for the script later.
void ImageAdapterObject::Created() {
  if (!Linked() || Slots().m1.ShouldRunBase(Domain(), *this)) {
    Image::Created();
    return;
  }
  Slots().m1.Call<void>(Domain(), *this);
}

// Example: a script class defines Enabled. The first call finds a link and ShouldRunBase false, so
// m2 calls the script. If the override then calls the base and arrives here again, ShouldRunBase
// has to answer true, so that Image::Enabled runs and the override is not entered endlessly.
void ImageAdapterObject::Enabled() {
  if (!Linked() || Slots().m2.ShouldRunBase(Domain(), *this)) {
    Image::Enabled();
    return;
  }
  Slots().m2.Call<void>(Domain(), *this);
}

void ImageAdapterObject::Started() {
  if (!Linked() || Slots().m3.ShouldRunBase(Domain(), *this)) {
    Image::Started();
    return;
  }
  Slots().m3.Call<void>(Domain(), *this);
}

// Enabled and Disabled have separate records, so a class that overrides just one must itself keep
// work done in pairs balanced.
void ImageAdapterObject::Disabled() {
  if (!Linked() || Slots().m4.ShouldRunBase(Domain(), *this)) {
    Image::Disabled();
    return;
  }
  Slots().m4.Call<void>(Domain(), *this);
}

// An override that does not call the base leaves out whatever Image does in its own Destroying.
void ImageAdapterObject::Destroying() {
  if (!Linked() || Slots().m5.ShouldRunBase(Domain(), *this)) {
    Image::Destroying();
    return;
  }
  Slots().m5.Call<void>(Domain(), *this);
}

// The script's answer replaces Image's and is not combined with it; an override that only adds a
// condition must ask the base too.
bool ImageAdapterObject::IsActive() const{
  if (!Linked() || Slots().m6.ShouldRunBase(Domain(), *this)) {
    return Image::IsActive();
  }
  return Slots().m6.Call<bool>(Domain(), *this);
}

void ImageAdapterObject::OnRectTransformDimensionsChange() {
  if (!Linked() || Slots().m7.ShouldRunBase(Domain(), *this)) {
    Image::OnRectTransformDimensionsChange();
    return;
  }
  Slots().m7.Call<void>(Domain(), *this);
}

void ImageAdapterObject::OnBeforeTransformParentChanged() {
  if (!Linked() || Slots().m8.ShouldRunBase(Domain(), *this)) {
    Image::OnBeforeTransformParentChanged();
    return;
  }
  Slots().m8.Call<void>(Domain(), *this);
}

void ImageAdapterObject::OnTransformParentChanged() {
  if (!Linked() || Slots().m9.ShouldRunBase(Domain(), *this)) {
    Image::OnTransformParentChanged();
    return;
  }
  Slots().m9.Call<void>(Domain(), *this);
}

void ImageAdapterObject::OnDidApplyAnimationProperties() {
  if (!Linked() || Slots().m10.ShouldRunBase(Domain(), *this)) {
    Image::OnDidApplyAnimationProperties();
    return;
  }
  Slots().m10.Call<void>(Domain(), *this);
}

void ImageAdapterObject::OnCanvasGroupChanged() {
  if (!Linked() || Slots().m11.ShouldRunBase(Domain(), *this)) {
    Image::OnCanvasGroupChanged();
    return;
  }
  Slots().m11.Call<void>(Domain(), *this);
}

void ImageAdapterObject::OnCanvasHierarchyChanged() {
  if (!Linked() || Slots().m12.ShouldRunBase(Domain(), *this)) {
    Image::OnCanvasHierarchyChanged();
    return;
  }
  Slots().m12.Call<void>(Domain(), *this);
}

// With color overridden but not SetColor, writes still go to Image while reads return the script's
// value, so the two can differ.
Color ImageAdapterObject::color() const{
  if (!Linked() || Slots().m13.ShouldRunBase(Domain(), *this)) {
    return Image::color();
  }
  return Slots().m13.Call<Color>(Domain(), *this);
}

void ImageAdapterObject::SetColor(Color value) {
  if (!Linked() || Slots().m14.ShouldRunBase(Domain(), *this)) {
    Image::SetColor(value);
    return;
  }
  Slots().m14.Call<void>(Domain(), *this, value);
}

bool ImageAdapterObject::raycastTarget() const{
  if (!Linked() || Slots().m15.ShouldRunBase(Domain(), *this)) {
    return Image::raycastTarget();
  }
  return Slots().m15.Call<bool>(Domain(), *this);
}

void ImageAdapterObject::SetRaycastTarget(bool value) {
  if (!Linked() || Slots().m16.ShouldRunBase(Domain(), *this)) {
    Image::SetRaycastTarget(value);
    return;
  }
  Slots().m16.Call<void>(Domain(), *this, value);
}

// Overriding this does not by itself override the layout, vertices and material variants, which
// have slots of their own.
void ImageAdapterObject::SetAllDirty() {
  if (!Linked() || Slots().m17.ShouldRunBase(Domain(), *this)) {
    Image::SetAllDirty();
    return;
  }
  Slots().m17.Call<void>(Domain(), *this);
}

void ImageAdapterObject::SetLayoutDirty() {
  if (!Linked() || Slots().m18.ShouldRunBase(Domain(), *this)) {
    Image::SetLayoutDirty();
    return;
  }
  Slots().m18.Call<void>(Domain(), *this);
}

void ImageAdapterObject::SetVerticesDirty() {
  if (!Linked() || Slots().m19.ShouldRunBase(Domain(), *this)) {
    Image::SetVerticesDirty();
    return;
  }
  Slots().m19.Call<void>(Domain(), *this);
}

void ImageAdapterObject::SetMaterialDirty() {
  if (!Linked() || Slots().m20.ShouldRunBase(Domain(), *this)) {
    Image::SetMaterialDirty();
    return;
  }
  Slots().m20.Call<void>(Domain(), *this);
}

Material ImageAdapterObject::defaultMaterial() const{
  if (!Linked() || Slots().m21.ShouldRunBase(Domain(), *this)) {
    return Image::defaultMaterial();
  }
  return Slots().m21.Call<Material>(Domain(), *this);
}

// material, defaultMaterial and materialForRendering have a slot each; overriding one changes the
// others only as far as Image's own code consults it.
Material ImageAdapterObject::material() const{
  if (!Linked() || Slots().m22.ShouldRunBase(Domain(), *this)) {
    return Image::material();
  }
  return Slots().m22.Call<Material>(Domain(), *this);
}

void ImageAdapterObject::SetMaterial(Material value) {
  if (!Linked() || Slots().m23.ShouldRunBase(Domain(), *this)) {
    Image::SetMaterial(value);
    return;
  }
  Slots().m23.Call<void>(Domain(), *this, value);
}

Material ImageAdapterObject::materialForRendering() const{
  if (!Linked() || Slots().m24.ShouldRunBase(Domain(), *this)) {
    return Image::materialForRendering();
  }
  return Slots().m24.Call<Material>(Domain(), *this);
}

Handle<Texture> ImageAdapterObject::mainTexture() const{
  if (!Linked() || Slots().m25.ShouldRunBase(Domain(), *this)) {
    return Image::mainTexture();
  }
  return Slots().m25.Call<Handle<Texture>>(Domain(), *this);
}

void ImageAdapterObject::OnCullingChanged() {
  if (!Linked() || Slots().m26.ShouldRunBase(Domain(), *this)) {
    Image::OnCullingChanged();
    return;
  }
  Slots().m26.Call<void>(Domain(), *this);
}

// update is passed on unchanged, so one override receives every CanvasUpdate value and has to tell
// them apart itself.
void ImageAdapterObject::Rebuild(CanvasUpdate update) {
  if (!Linked() || Slots().m27.ShouldRunBase(Domain(), *this)) {
    Image::Rebuild(update);
    return;
  }
  Slots().m27.Call<void>(Domain(), *this, update);
}

void ImageAdapterObject::LayoutComplete() {
  if (!Linked() || Slots().m28.ShouldRunBase(Domain(), *this)) {
    Image::LayoutComplete();
    return;
  }
  Slots().m28.Call<void>(Domain(), *this);
}

void ImageAdapterObject::GraphicUpdateComplete() {
  if (!Linked() || Slots().m29.ShouldRunBase(Domain(), *this)) {
    Image::GraphicUpdateComplete();
    return;
  }
  Slots().m29.Call<void>(Domain(), *this);
}

void ImageAdapterObject::UpdateMaterial() {
  if (!Linked() || Slots().m30.ShouldRunBase(Domain(), *this)) {
    Image::UpdateMaterial();
    return;
  }
  Slots().m30.Call<void>(Domain(), *this);
}

void ImageAdapterObject::UpdateGeometry() {
  if (!Linked() || Slots().m31.ShouldRunBase(Domain(), *this)) {
    Image::UpdateGeometry();
    return;
  }
  Slots().m31.Call<void>(Domain(), *this);
}

// toFill is a reference and the method returns nothing, so the script delivers its mesh by
// changing this object. Without a base call, Image::OnPopulateMesh adds nothing to it.
void ImageAdapterObject::OnPopulateMesh(VertexHelper& toFill) {
  if (!Linked() || Slots().m32.ShouldRunBase(Domain(), *this)) {
    Image::OnPopulateMesh(toFill);
    return;
  }
  Slots().m32.Call<void>(Domain(), *this, toFill);
}

void ImageAdapterObject::SetNativeSize() {
  if (!Linked() || Slots().m33.ShouldRunBase(Domain(), *this)) {
    Image::SetNativeSize();
    return;
  }
  Slots().m33.Call<void>(Domain(), *this);
}

// eventCamera is a plain pointer and is handed on as it came, with no test for null at this level.
bool ImageAdapterObject::Raycast(Vector2 sp, const Camera* eventCamera) {
  if (!Linked() || Slots().m34.ShouldRunBase(Domain(), *this)) {
    return Image::Raycast(sp, eventCamera);
  }
  return Slots().m34.Call<bool>(Domain(), *this, sp, eventCamera);
}

// This overload passes no useRGB value, so a script function written for the five-argument form
// finds nil in that parameter.
void ImageAdapterObject::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha) {
  if (!Linked() || Slots().m35.ShouldRunBase(Domain(), *this)) {
    Image::CrossFadeColor(targetColor, duration, ignoreTimeScale, useAlpha);
    return;
  }
  Slots().m35.Call<void>(Domain(), *this, targetColor, duration, ignoreTimeScale, useAlpha);
}

// Uses m36 and not m35 although the script name is the same, so ShouldRunBase is asked of each
// overload's own record.
void ImageAdapterObject::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
  if (!Linked() || Slots().m36.ShouldRunBase(Domain(), *this)) {
    Image::CrossFadeColor(targetColor, duration, ignoreTimeScale, useAlpha, useRGB);
    return;
  }
  Slots().m36.Call<void>(Domain(), *this, targetColor, duration, ignoreTimeScale, useAlpha, useRGB);
}

// Alpha fades have their own slot, so a script that wants to catch every kind of fade defines
// CrossFadeAlpha as well as CrossFadeColor.
void ImageAdapterObject::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
  if (!Linked() || Slots().m37.ShouldRunBase(Domain(), *this)) {
    Image::CrossFadeAlpha(alpha, duration, ignoreTimeScale);
    return;
  }
  Slots().m37.Call<void>(Domain(), *this, alpha, duration, ignoreTimeScale);
}

// baseMaterial is const, so an override makes its change through the Material it returns, which is
// what the caller gets.
Material ImageAdapterObject::GetModifiedMaterial(const Material& baseMaterial) const{
  if (!Linked() || Slots().m38.ShouldRunBase(Domain(), *this)) {
    return Image::GetModifiedMaterial(baseMaterial);
  }
  return Slots().m38.Call<Material>(Domain(), *this, baseMaterial);
}

// Cull and SetClipRect take the same pair of arguments but have separate slots; a script that
// needs both calls defines both.
void ImageAdapterObject::Cull(Rect clipRect, bool validRect) {
  if (!Linked() || Slots().m39.ShouldRunBase(Domain(), *this)) {
    Image::Cull(clipRect, validRect);
    return;
  }
  Slots().m39.Call<void>(Domain(), *this, clipRect, validRect);
}

void ImageAdapterObject::SetClipRect(Rect clipRect, bool validRect) {
  if (!Linked() || Slots().m40.ShouldRunBase(Domain(), *this)) {
    Image::SetClipRect(clipRect, validRect);
    return;
  }
  Slots().m40.Call<void>(Domain(), *this, clipRect, validRect);
}

void ImageAdapterObject::SetClipSoftness(Vector4 clipSoftness) {
  if (!Linked() || Slots().m41.ShouldRunBase(Domain(), *this)) {
    Image::SetClipSoftness(clipSoftness);
    return;
  }
  Slots().m41.Call<void>(Domain(), *this, clipSoftness);
}

void ImageAdapterObject::RecalculateClipping() {
  if (!Linked() || Slots().m42.ShouldRunBase(Domain(), *this)) {
    Image::RecalculateClipping();
    return;
  }
  Slots().m42.Call<void>(Domain(), *this);
}

void ImageAdapterObject::RecalculateMasking() {
  if (!Linked() || Slots().m43.ShouldRunBase(Domain(), *this)) {
    Image::RecalculateMasking();
    return;
  }
  Slots().m43.Call<void>(Domain(), *this);
}

// An override that stores data in another form here needs its counterpart in OnAfterDeserialize,
// since the two are overridden separately.
void ImageAdapterObject::OnBeforeSerialize() {
  if (!Linked() || Slots().m44.ShouldRunBase(Domain(), *this)) {
    Image::OnBeforeSerialize();
    return;
  }
  Slots().m44.Call<void>(Domain(), *this);
}

void ImageAdapterObject::OnAfterDeserialize() {
  if (!Linked() || Slots().m45.ShouldRunBase(Domain(), *this)) {
    Image::OnAfterDeserialize();
    return;
  }
  Slots().m45.Call<void>(Domain(), *this);
}

void ImageAdapterObject::CalculateLayoutInputHorizontal() {
  if (!Linked() || Slots().m46.ShouldRunBase(Domain(), *this)) {
    Image::CalculateLayoutInputHorizontal();
    return;
  }
  Slots().m46.Call<void>(Domain(), *this);
}

void ImageAdapterObject::CalculateLayoutInputVertical() {
  if (!Linked() || Slots().m47.ShouldRunBase(Domain(), *this)) {
    Image::CalculateLayoutInputVertical();
    return;
  }
  Slots().m47.Call<void>(Domain(), *this);
}

// The layout getters return the script's number without clamping it or mixing it with Image's.
// Example: a class that defines only preferredWidth and returns 120 gives 120 there, while
// minWidth and flexibleWidth still come from Image.
float ImageAdapterObject::minWidth() {
  if (!Linked() || Slots().m48.ShouldRunBase(Domain(), *this)) {
    return Image::minWidth();
  }
  return Slots().m48.Call<float>(Domain(), *this);
}

float ImageAdapterObject::preferredWidth() {
  if (!Linked() || Slots().m49.ShouldRunBase(Domain(), *this)) {
    return Image::preferredWidth();
  }
  return Slots().m49.Call<float>(Domain(), *this);
}

float ImageAdapterObject::flexibleWidth() {
  if (!Linked() || Slots().m50.ShouldRunBase(Domain(), *this)) {
    return Image::flexibleWidth();
  }
  return Slots().m50.Call<float>(Domain(), *this);
}

float ImageAdapterObject::minHeight() {
  if (!Linked() || Slots().m51.ShouldRunBase(Domain(), *this)) {
    return Image::minHeight();
  }
  return Slots().m51.Call<float>(Domain(), *this);
}

float ImageAdapterObject::preferredHeight() {
  if (!Linked() || Slots().m52.ShouldRunBase(Domain(), *this)) {
    return Image::preferredHeight();
  }
  return Slots().m52.Call<float>(Domain(), *this);
}

float ImageAdapterObject::flexibleHeight() {
  if (!Linked() || Slots().m53.ShouldRunBase(Domain(), *this)) {
    return Image::flexibleHeight();
  }
  return Slots().m53.Call<float>(Domain(), *this);
}

// The priority is an int, unlike the float sizes above, so the script result is requested as an
// integer.
int ImageAdapterObject::layoutPriority() {
  if (!Linked() || Slots().m54.ShouldRunBase(Domain(), *this)) {
    return Image::layoutPriority();
  }
  return Slots().m54.Call<int>(Domain(), *this);
}

// Has a slot apart from Raycast: an override here affects Raycast only as far as the Raycast that
// runs asks this method.
bool ImageAdapterObject::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) {
  if (!Linked() || Slots().m55.ShouldRunBase(Domain(), *this)) {
    return Image::IsRaycastLocationValid(screenPoint, eventCamera);
  }
  return Slots().m55.Call<bool>(Domain(), *this, screenPoint, eventCamera);
}
