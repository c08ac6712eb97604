#pragma once
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/ColorBlock.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/Graphic.h"

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
enum class SelectableTransition { None, ColorTint };
enum class NavigationMode { None, Automatic };

// Base of the controls: interactable or not, a visual state from the pointer and the selection,
// and a colour tint of the target graphic per state, faded over fadeDuration in unscaled time.
//
// State, first match wins: Disabled when not interactable, Pressed while the left button is down
// on it, Selected while the event system has it selected, Highlighted while the pointer is over
// it, else Normal. A left press selects it. Navigation (Automatic) moves the selection to the
// nearest interactable selectable in the key's direction, by rect centres in canvas space.
// Without a target graphic set, the first Graphic on the same object is taken.
class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IMoveHandler {
  SHELL_OBJECT_TYPE(Selectable)

 public:
  bool interactable() const { return interactable_; }
  // Turning it off also gives up the selection.
  void SetInteractable(bool value);
  SelectableTransition transition() const { return transition_; }
  void SetTransition(SelectableTransition transition);
  ColorBlock colors() const;
  // ArgumentOutOfRangeError for a negative or non-finite multiplier or fade duration.
  void SetColors(const ColorBlock& colors);
  Graphic* targetGraphic() const { return targetGraphic_.get(); }
  void SetTargetGraphic(Graphic* graphic);
  NavigationMode navigation() const { return navigation_; }
  void SetNavigation(NavigationMode mode) { navigation_ = mode; }

  virtual bool IsInteractable() const { return interactable_; }
  // Active in the hierarchy and enabled.
  bool IsActive() const { return IsActiveAndEnabled(); }
  SelectionState currentSelectionState() const;
  bool isPointerInside() const { return pointerInside_; }
  bool isPointerDown() const { return pointerDown_; }
  bool hasSelection() const { return hasSelection_; }

  // Asks the current event system to select this object.
  void Select();
  // The nearest active, interactable, navigable selectable whose centre lies in that direction.
  Selectable* FindSelectable(Vector2 direction) const;
  Selectable* FindSelectableOnLeft() const { return FindSelectable({-1, 0}); }
  Selectable* FindSelectableOnRight() const { return FindSelectable({1, 0}); }
  Selectable* FindSelectableOnUp() const { return FindSelectable({0, 1}); }
  Selectable* FindSelectableOnDown() const { return FindSelectable({0, -1}); }

  void HandlePointerEnter(PointerEventData& eventData) override;
  void HandlePointerExit(PointerEventData& eventData) override;
  void HandlePointerDown(PointerEventData& eventData) override;
  void HandlePointerUp(PointerEventData& eventData) override;
  void HandleSelect(BaseEventData& eventData) override;
  void HandleDeselect(BaseEventData& eventData) override;
  void HandleMove(AxisEventData& eventData) override;

 protected:
  void Created() override;
  void Enabled() override;
  void Disabled() override;
  virtual void DoStateTransition(SelectionState state, bool instant);
  void EvaluateAndTransition();
  // Moves the selection to the neighbour in the event's direction.
  void Navigate(AxisEventData& eventData);

 private:
  bool interactable_ = true;
  SelectableTransition transition_ = SelectableTransition::ColorTint;
  Color normalColor_ = ColorBlock{}.normalColor;
  Color highlightedColor_ = ColorBlock{}.highlightedColor;
  Color pressedColor_ = ColorBlock{}.pressedColor;
  Color selectedColor_ = ColorBlock{}.selectedColor;
  Color disabledColor_ = ColorBlock{}.disabledColor;
  float colorMultiplier_ = ColorBlock{}.colorMultiplier;
  float fadeDuration_ = ColorBlock{}.fadeDuration;
  Handle<Graphic> targetGraphic_;
  NavigationMode navigation_ = NavigationMode::Automatic;
  bool pointerInside_ = false;
  bool pointerDown_ = false;
  bool hasSelection_ = false;
};
