/*
 * Lets script classes derive from the UI toolkit's image by turning one member list into a full
 * set of overrides. The list is expanded here to declare them, and twice in ImageAdapter.cpp, to
 * create one override record per slot and to define the forwarders. A host call lands on an
 * ImageAdapterObject override, which runs the image's own member when no script is linked or the
 * slot's record asks for the base, and otherwise calls the script. ImageAdapter is the descriptor
 * given to RegisterAdapter. The records sit in one static table shared by all adapter objects.
 */
#pragma once
#include "platform/script/AdapterLink.h"
#include "platform/script/OverrideRecord.h"
#include "platform/ui/Image.h"

// The image's overridable members, one line each in slot order (docs/ui-toolkit.md):
// X(slot, result, name, (parameters), (arguments), qualifier). The slot names the member's
// override record; two overloads of one name take two slots.
#define SHELL_IMAGE_ADAPTER_MEMBERS(X)                                                                     \
  X(1, void, Created, (), (), )                                                                            \
  X(2, void, Enabled, (), (), )                                                                            \
  X(3, void, Started, (), (), )                                                                            \
  X(4, void, Disabled, (), (), )                                                                           \
  X(5, void, Destroying, (), (), )                                                                         \
  X(6, bool, IsActive, (), (), const)                                                                      \
  X(7, void, OnRectTransformDimensionsChange, (), (), )                                                    \
  X(8, void, OnBeforeTransformParentChanged, (), (), )                                                     \
  X(9, void, OnTransformParentChanged, (), (), )                                                           \
  X(10, void, OnDidApplyAnimationProperties, (), (), )                                                     \
  X(11, void, OnCanvasGroupChanged, (), (), )                                                              \
  X(12, void, OnCanvasHierarchyChanged, (), (), )                                                          \
  X(13, Color, color, (), (), const)                                                                       \
  X(14, void, SetColor, (Color value), (value), )                                                          \
  X(15, bool, raycastTarget, (), (), const)                                                                \
  X(16, void, SetRaycastTarget, (bool value), (value), )                                                   \
  X(17, void, SetAllDirty, (), (), )                                                                       \
  X(18, void, SetLayoutDirty, (), (), )                                                                    \
  X(19, void, SetVerticesDirty, (), (), )                                                                  \
  X(20, void, SetMaterialDirty, (), (), )                                                                  \
  X(21, Material, defaultMaterial, (), (), const)                                                          \
  X(22, Material, material, (), (), const)                                                                 \
  X(23, void, SetMaterial, (Material value), (value), )                                                    \
  X(24, Material, materialForRendering, (), (), const)                                                     \
  X(25, Handle<Texture>, mainTexture, (), (), const)                                                       \
  X(26, void, OnCullingChanged, (), (), )                                                                  \
  X(27, void, Rebuild, (CanvasUpdate update), (update), )                                                  \
  X(28, void, LayoutComplete, (), (), )                                                                    \
  X(29, void, GraphicUpdateComplete, (), (), )                                                             \
  X(30, void, UpdateMaterial, (), (), )                                                                    \
  X(31, void, UpdateGeometry, (), (), )                                                                    \
  X(32, void, OnPopulateMesh, (VertexHelper & toFill), (toFill), )                                         \
  X(33, void, SetNativeSize, (), (), )                                                                     \
  X(34, bool, Raycast, (Vector2 sp, const Camera* eventCamera), (sp, eventCamera), )                       \
  X(35, void, CrossFadeColor, (Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha),    \
    (targetColor, duration, ignoreTimeScale, useAlpha), )                                                  \
  X(36, void, CrossFadeColor,                                                                              \
    (Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB),                 \
    (targetColor, duration, ignoreTimeScale, useAlpha, useRGB), )                                          \
  X(37, void, CrossFadeAlpha, (float alpha, float duration, bool ignoreTimeScale),                         \
    (alpha, duration, ignoreTimeScale), )                                                                  \
  X(38, Material, GetModifiedMaterial, (const Material& baseMaterial), (baseMaterial), const)              \
  X(39, void, Cull, (Rect clipRect, bool validRect), (clipRect, validRect), )                              \
  X(40, void, SetClipRect, (Rect clipRect, bool validRect), (clipRect, validRect), )                       \
  X(41, void, SetClipSoftness, (Vector4 clipSoftness), (clipSoftness), )                                   \
  X(42, void, RecalculateClipping, (), (), )                                                               \
  X(43, void, RecalculateMasking, (), (), )                                                                \
  X(44, void, OnBeforeSerialize, (), (), )                                                                 \
  X(45, void, OnAfterDeserialize, (), (), )                                                                \
  X(46, void, CalculateLayoutInputHorizontal, (), (), )                                                    \
  X(47, void, CalculateLayoutInputVertical, (), (), )                                                      \
  X(48, float, minWidth, (), (), )                                                                         \
  X(49, float, preferredWidth, (), (), )                                                                   \
  X(50, float, flexibleWidth, (), (), )                                                                    \
  X(51, float, minHeight, (), (), )                                                                        \
  X(52, float, preferredHeight, (), (), )                                                                  \
  X(53, float, flexibleHeight, (), (), )                                                                   \
  X(54, int, layoutPriority, (), (), )                                                                     \
  X(55, bool, IsRaycastLocationValid, (Vector2 screenPoint, const Camera* eventCamera),                    \
    (screenPoint, eventCamera), )

// Script classes derived from the UI toolkit's image. Each member of the list above forwards to
// the script class's override of the same C++ name (Created, color, SetColor, OnPopulateMesh,
// ...) and runs the image's own behaviour when there is none.
class ImageAdapter final : public ComponentAdapterOf<class ImageAdapterObject> {
 public:
  const char* Name() const override { return "ImageAdapter"; }
  // Image is also the parent under which StaticType() in ImageAdapter.cpp defines the adapter
  // object, so the adapted class and the object's host base have to stay the same class.
  const TypeInfo& AdaptedType() const override { return Image::StaticType(); }
  // The same text that ImageAdapter.cpp gives the TypeRegistry when it defines the object's type.
  // They are two separate literals, so changing one alone makes the names differ without a compile
  // error.
  std::string AdaptorTypeName() const override { return "ImageAdapter.Adapter"; }
};

// The host-side component of a script image: the toolkit calls its virtuals as on any Image, and
// AdapterLink ties it to the script side. While Linked() is false each listed member falls back to
// Image, so a color() call made before linking returns Image::color(). The same fallback applies
// while a script override calls its base, which keeps that call from entering the override again.
class ImageAdapterObject final : public Image, public AdapterLink {
  // Goes with the StaticType() defined in ImageAdapter.cpp, which defines the type on its first
  // call and returns the same reference afterwards.
  SHELL_OBJECT_TYPE(ImageAdapterObject)

 public:
// Takes only the result, name, parameters and qualifier; the slot and arguments serve the
// expansions in ImageAdapter.cpp. Parameters come in parentheses so that their commas do not split
// the macro argument, and those parentheses become the declaration's own. An empty last argument
// gives a non-const member. Because of override, a row whose signature matches no virtual of the
// image fails to compile. This helper is undefined after use, but the list macro must stay defined
// for ImageAdapter.cpp.
#define SHELL_IMAGE_ADAPTER_DECLARE(slot, Result, Name, Params, Args, Qualifier) \
  Result Name Params Qualifier override;
  // Slot 6 becomes "bool IsActive() const override;" and slot 14 "void SetColor(Color value)
  // override;". Slots 35 and 36 declare two CrossFadeColor overloads, told apart by useRGB; their
  // records are m35 and m36, both holding the name "CrossFadeColor". A slot number used twice
  // would declare the same record member twice and not compile. One new row yields the
  // declaration, the record and the forwarder together.
  SHELL_IMAGE_ADAPTER_MEMBERS(SHELL_IMAGE_ADAPTER_DECLARE)
#undef SHELL_IMAGE_ADAPTER_DECLARE
};
