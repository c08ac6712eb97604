/*
 * Edits a line of text that is stored as UTF-8 and converted to UTF-16 units whenever the caret or
 * an edit needs positions. Setters and typing both end in Assign, which applies the limit, keeps
 * the caret in range, refreshes the label and reports the change. The focus flag gates editing:
 * selection, a left click or a submit turns it on through ActivateInputField, and text input is
 * ignored until then. Handlers update focus and caret before they raise events, so listeners see
 * the finished state.
 */
#include "platform/ui/InputField.h"

#include <algorithm>

#include "platform/core/Errors.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TextUnits.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& InputField::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<InputField, Selectable>("InputField")
                                    .Field("text", &InputField::text_)
                                    .Field("characterLimit", &InputField::characterLimit_)
                                    .Field("readOnly", &InputField::readOnly_)
                                    .Field("textComponent", &InputField::textComponent_)
                                    .Field("placeholder", &InputField::placeholder_)
                                    .Field("onValueChanged", &InputField::onValueChanged_)
                                    .Field("onEndEdit", &InputField::onEndEdit_)
                                    .Field("onSubmit", &InputField::onSubmit_)
                                    .Method("SetText", &InputField::SetText)
                                    .Method("SetTextWithoutNotify", &InputField::SetTextWithoutNotify)
                                    .Method("ActivateInputField", &InputField::ActivateInputField)
                                    .Method("DeactivateInputField", &InputField::DeactivateInputField)
                                    .Done();
  return type;
}

namespace {
bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The longest prefix of at most `limit` units that does not split a surrogate pair.
std::size_t FitUnits(const std::u16string& units, std::size_t limit) {
  if (units.size() <= limit) return units.size();
  std::size_t n = limit;
  // Reading units[n] is in range because the size is above the limit here. A limit of 1 on a
  // single pair gives 0, dropping the pair instead of keeping half of it.
  if (n > 0 && IsHigh(units[n - 1]) && IsLow(units[n])) --n;
  return n;
}
}  // namespace

void InputField::Assign(std::u16string units, bool notify) {
  if (characterLimit_ > 0) units.resize(FitUnits(units, static_cast<std::size_t>(characterLimit_)));
  std::string value = TextUnits::ToUtf8(units);
  // Done before the early return and the event, so the caret fits the new text whenever a listener
  // runs.
  caret_ = std::min(caret_, static_cast<int>(units.size()));
  // Equal text raises no event, so a listener that sets the same value again does not recurse.
  if (value == text_) return;
  text_ = std::move(value);
  UpdateLabel();
  if (notify) onValueChanged_.Invoke(text_);
}

void InputField::SetText(const std::string& value) { Assign(TextUnits::FromUtf8(value), true); }
void InputField::SetTextWithoutNotify(const std::string& value) { Assign(TextUnits::FromUtf8(value), false); }

void InputField::SetCharacterLimit(int limit) {
  if (limit < 0) throw ArgumentOutOfRangeError("an input field's character limit must not be negative");
  characterLimit_ = limit;
  // Runs the current text through Assign again so a lower limit cuts it at once; a higher limit,
  // or 0 for none, leaves it equal and raises nothing.
  Assign(TextUnits::FromUtf8(text_), true);
}

void InputField::SetTextComponent(Text* text) {
  textComponent_ = Handle<Text>(text);
  UpdateLabel();
}

void InputField::SetPlaceholder(Graphic* graphic) {
  placeholder_ = Handle<Graphic>(graphic);
  UpdateLabel();
}

// Either target may be unset and is then skipped.
void InputField::UpdateLabel() {
  if (Text* label = textComponent_.get()) label->SetText(text_);
  if (Graphic* placeholder = placeholder_.get()) placeholder->SetEnabled(text_.empty());
}

void InputField::SetCaretPosition(int position) {
  const std::u16string units = TextUnits::FromUtf8(text_);
  int p = std::clamp(position, 0, static_cast<int>(units.size()));
  // Steps back to the start of a pair: in a letter followed by a pair, position 2 lies between the
  // halves and becomes 1.
  if (p > 0 && p < static_cast<int>(units.size()) && IsLow(units[p]) && IsHigh(units[p - 1])) --p;
  caret_ = p;
}

void InputField::ActivateInputField() {
  if (!IsActive() || !IsInteractable()) return;
  // The caret jumps to the end only when editing starts; activating again while focused leaves it
  // where it is.
  if (!focused_) {
    focused_ = true;
    caret_ = static_cast<int>(TextUnits::FromUtf8(text_).size());
  }
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the event, so a listener that calls this again returns at once and onEndEdit
  // fires once per edit.
  focused_ = false;
  onEndEdit_.Invoke(text_);
}

void InputField::Enabled() {
  Selectable::Enabled();
  // The text field can be filled through its registered member without UpdateLabel running, so
  // label and placeholder are brought into line here.
  UpdateLabel();
}

void InputField::Disabled() {
  // Drops the focus directly, so disabling raises no onEndEdit, and a deselect that follows finds
  // no edit to end.
  focused_ = false;
  Selectable::Disabled();
}

void InputField::HandleSelect(BaseEventData& eventData) {
  Selectable::HandleSelect(eventData);
  ActivateInputField();
}

void InputField::HandleDeselect(BaseEventData& eventData) {
  DeactivateInputField();
  Selectable::HandleDeselect(eventData);
}

void InputField::HandlePointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  // Also restarts editing on a field that is still selected after a submit ended its edit.
  ActivateInputField();
}

void InputField::HandleSubmit(BaseEventData&) {
  if (!IsActive() || !IsInteractable()) return;
  if (!focused_) {
    ActivateInputField();
    return;
  }
  focused_ = false;
  // A copy, so both events carry the same text even if an onEndEdit listener changes the field.
  const std::string submitted = text_;
  onEndEdit_.Invoke(submitted);
  onSubmit_.Invoke(submitted);
}

// While editing, left and right belong to the caret and are consumed even at the ends of the text,
// so they do not reach the base class; other directions still do.
void InputField::HandleMove(AxisEventData& eventData) {
  if (focused_ && (eventData.moveDir == MoveDirection::Left || eventData.moveDir == MoveDirection::Right)) {
    const std::u16string units = TextUnits::FromUtf8(text_);
    int p = caret_;
    if (eventData.moveDir == MoveDirection::Left && p > 0) {
      // Steps over a whole pair: from 3 in a letter followed by a pair, the caret goes to 1.
      p -= (p >= 2 && IsLow(units[p - 1]) && IsHigh(units[p - 2])) ? 2 : 1;
    } else if (eventData.moveDir == MoveDirection::Right && p < static_cast<int>(units.size())) {
      p += (p + 1 < static_cast<int>(units.size()) && IsHigh(units[p]) && IsLow(units[p + 1])) ? 2 : 1;
    }
    caret_ = p;
    eventData.Use();
    return;
  }
  Selectable::HandleMove(eventData);
}

void InputField::HandleTextInput(TextEventData& eventData) {
  if (!focused_ || readOnly_ || !IsActive() || !IsInteractable()) return;
  // Marked as used up front, so the event counts as handled even when the key changes nothing,
  // such as backspace at the start.
  eventData.Use();
  std::u16string units = TextUnits::FromUtf8(text_);
  auto at = static_cast<std::size_t>(std::clamp(caret_, 0, static_cast<int>(units.size())));
  switch (eventData.key) {
    case TextEditKey::Home: caret_ = 0; return;
    case TextEditKey::End: caret_ = static_cast<int>(units.size()); return;
    case TextEditKey::Backspace: {
      if (at == 0) return;
      const std::size_t n = (at >= 2 && IsLow(units[at - 1]) && IsHigh(units[at - 2])) ? 2 : 1;
      units.erase(at - n, n);
      // Set before Assign, which clamps the caret to the new length and may call listeners. Delete
      // needs no such step because it removes text after the caret.
      caret_ = static_cast<int>(at - n);
      Assign(std::move(units), true);
      return;
    }
    case TextEditKey::Delete: {
      if (at >= units.size()) return;
      const std::size_t n = (at + 1 < units.size() && IsHigh(units[at]) && IsLow(units[at + 1])) ? 2 : 1;
      units.erase(at, n);
      Assign(std::move(units), true);
      return;
    }
    case TextEditKey::None: break;
  }
  std::u16string typed;
  for (char16_t u : TextUnits::FromUtf8(eventData.text)) {
    if (u >= 0x20 && u != 0x7F) typed.push_back(u);
  }
  // Trims the typed text to the room left, since Assign would cut the end of the existing text
  // instead. With limit 5, text "abcd" and the caret at 1, typing "xy" inserts only "x" and gives
  // "axbcd"; untrimmed, the result would be "axybc" and lose the "d".
  if (characterLimit_ > 0) {
    const std::size_t room = units.size() >= static_cast<std::size_t>(characterLimit_)
                                 ? 0
                                 : static_cast<std::size_t>(characterLimit_) - units.size();
    typed.resize(FitUnits(typed, room));
  }
  if (typed.empty()) return;
  units.insert(at, typed);
  caret_ = static_cast<int>(at + typed.size());
  Assign(std::move(units), true);
}
