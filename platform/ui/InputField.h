#pragma once
#include <string>

#include "platform/core/Handle.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIEvent.h"

// A one-line text entry. Selecting it (a left press, or the event system's selection) starts
// editing with the caret at the end; typed text (EventSystem::Text) is inserted at the caret and
// the editing keys backspace, delete, home and end and the left and right keys work on the caret
// while editing. Submit while editing ends the edit: onEndEdit, then onSubmit; submit while not
// editing starts it again. Losing the selection ends the edit with onEndEdit only.
//
// Text is UTF-8; the caret and characterLimit (0: none) count UTF-16 units, and a surrogate pair
// is inserted, deleted and stepped over whole. Line breaks and other control characters in typed
// text are dropped. onValueChanged fires whenever the text changes, by typing or by SetText. The
// label (textComponent) shows the text; the placeholder is enabled while the text is empty.
class InputField : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ITextInputHandler {
  SHELL_OBJECT_TYPE(InputField)

 public:
  InputField() : onValueChanged_(this), onEndEdit_(this), onSubmit_(this) {}

  const std::string& text() const { return text_; }
  // FormatError for invalid UTF-8; the text is cut to the character limit.
  void SetText(const std::string& value);
  void SetTextWithoutNotify(const std::string& value);
  int characterLimit() const { return characterLimit_; }
  // ArgumentOutOfRangeError below 0. A lower limit cuts the text (and reports the change).
  void SetCharacterLimit(int limit);
  bool readOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  Text* textComponent() const { return textComponent_.get(); }
  void SetTextComponent(Text* text);
  Graphic* placeholder() const { return placeholder_.get(); }
  void SetPlaceholder(Graphic* graphic);

  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  // In UTF-16 units from the start; clamped to the text and moved off the middle of a pair.
  int caretPosition() const { return caret_; }
  void SetCaretPosition(int position);

  UIEvent<std::string>& onValueChanged() { return onValueChanged_; }
  UIEvent<std::string>& onEndEdit() { return onEndEdit_; }
  UIEvent<std::string>& onSubmit() { return onSubmit_; }

  void HandleSelect(BaseEventData& eventData) override;
  void HandleDeselect(BaseEventData& eventData) override;
  void HandleMove(AxisEventData& eventData) override;
  void HandlePointerClick(PointerEventData& eventData) override;
  void HandleSubmit(BaseEventData& eventData) override;
  void HandleTextInput(TextEventData& eventData) override;

 protected:
  void Enabled() override;
  void Disabled() override;

 private:
  void Assign(std::u16string units, bool notify);
  void UpdateLabel();

  std::string text_;
  int characterLimit_ = 0;
  bool readOnly_ = false;
  Handle<Text> textComponent_;
  Handle<Graphic> placeholder_;
  UIEvent<std::string> onValueChanged_;
  UIEvent<std::string> onEndEdit_;
  UIEvent<std::string> onSubmit_;
  bool focused_ = false;
  int caret_ = 0;
};
