#pragma once
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIEvent.h"

class Toggle;

// One entry of a dropdown: its text and an optional picture.
struct DropdownOption {
  std::string text;
  Handle<Sprite> image;
  bool operator==(const DropdownOption&) const = default;
};

// Options have no boxed form: set them with AddOptions, SetOptions and ClearOptions; cloning
// copies them by assignment.
template <>
struct ValueTraits<std::vector<DropdownOption>> {
  [[noreturn]] static std::vector<DropdownOption> From(const Value&) {
    throw InvalidCastError("dropdown options cannot be set from a value; use AddOptions instead");
  }
  [[noreturn]] static Value To(const std::vector<DropdownOption>&) {
    throw InvalidCastError("dropdown options have no value form; read the options instead");
  }
};

// A control that picks one of its options. The chosen option's text (and picture) show in the
// caption. A left click or a submit opens the list, cancel closes it.
//
// The list is built from the template, a designer-made inactive subtree (normally a child of the
// dropdown) that holds one item: an object with a Toggle, and below it the item text and picture
// named by itemText and itemImage. Opening clones the template, clones the item once per option
// (stacked downwards by the item's height, the one for the current value switched on), and moves
// the list over the whole canvas together with a transparent blocker behind it; a click on an
// item chooses it, a click on the blocker closes the list. The value is clamped to the options;
// onValueChanged fires with the option index when the value changes.
class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ICancelHandler {
  SHELL_OBJECT_TYPE(Dropdown)

 public:
  Dropdown() : onValueChanged_(this) {}

  RectTransform* templateRect() const { return template_.get(); }
  void SetTemplate(RectTransform* rect) { template_ = Handle<RectTransform>(rect); }
  Text* captionText() const { return captionText_.get(); }
  void SetCaptionText(Text* text);
  Image* captionImage() const { return captionImage_.get(); }
  void SetCaptionImage(Image* image);
  Text* itemText() const { return itemText_.get(); }
  void SetItemText(Text* text) { itemText_ = Handle<Text>(text); }
  Image* itemImage() const { return itemImage_.get(); }
  void SetItemImage(Image* image) { itemImage_ = Handle<Image>(image); }

  const std::vector<DropdownOption>& options() const { return options_; }
  void SetOptions(std::vector<DropdownOption> options);
  void AddOption(const std::string& text);
  void AddOptions(const std::vector<std::string>& texts);
  void AddOptions(const std::vector<DropdownOption>& options);
  void ClearOptions();

  int value() const { return value_; }
  // Clamped to [0, number of options - 1] (0 without options).
  void SetValue(int value);
  void SetValueWithoutNotify(int value);
  // Shows the current option in the caption.
  void RefreshShownValue();

  UIEvent<int>& onValueChanged() { return onValueChanged_; }

  // Opens the list (logged and ignored without a usable template); nothing when inactive, not
  // interactable or already open.
  void Show();
  void Hide();
  bool IsExpanded() const { return static_cast<bool>(list_); }
  // The open list, for tests and tools; nullptr when closed.
  SceneObject* list() const { return list_.get(); }

  void HandlePointerClick(PointerEventData& eventData) override;
  void HandleSubmit(BaseEventData& eventData) override;
  void HandleCancel(BaseEventData& eventData) override;

 protected:
  void Enabled() override;
  void Disabled() override;

 private:
  void Set(int value, bool notify);
  int Clamp(int value) const;
  void OnItemChosen(int index);

  Handle<RectTransform> template_;
  Handle<Text> captionText_;
  Handle<Image> captionImage_;
  Handle<Text> itemText_;
  Handle<Image> itemImage_;
  std::vector<DropdownOption> options_;
  int value_ = 0;
  UIEvent<int> onValueChanged_;
  Handle<SceneObject> list_;
  Handle<SceneObject> blocker_;
};
