/*
 * Turns synthetic pointer, scroll, key and text calls into InputEvent records appended to one
 * vector, so events come out in call order. Pointer calls share PushPointer, which validates
 * before it appends; the other calls build their own record and leave the fields of other kinds at
 * their defaults. TakeAll hands over the whole vector.
 */
#include "platform/ui/InputQueue.h"

#include <cmath>

#include "platform/core/Errors.h"

void InputQueue::PushPointer(InputEvent::Kind kind, float x, float y, PointerButton button) {
  if (!std::isfinite(x) || !std::isfinite(y)) throw ArgumentOutOfRangeError("pointer coordinates must be finite");
  // An integer cast to the enum can hold some other value, so the three buttons are tested by name
  // before the event is built.
  if (button != PointerButton::Left && button != PointerButton::Right && button != PointerButton::Middle) {
    throw ArgumentOutOfRangeError("unknown pointer button " + std::to_string(static_cast<int>(button)));
  }
  InputEvent e;
  e.kind = kind;
  e.position = {x, y};
  e.button = button;
  events_.push_back(e);
}

void InputQueue::Press(float x, float y, PointerButton button) { PushPointer(InputEvent::Kind::Press, x, y, button); }
void InputQueue::Move(float x, float y) { PushPointer(InputEvent::Kind::Move, x, y, PointerButton::Left); }
void InputQueue::Release(float x, float y, PointerButton button) { PushPointer(InputEvent::Kind::Release, x, y, button); }

// Both halves get the same arguments, so a bad one throws in Press and nothing is queued.
void InputQueue::Click(float x, float y, PointerButton button) {
  Press(x, y, button);
  Release(x, y, button);
}

void InputQueue::Scroll(float dx, float dy) {
  if (!std::isfinite(dx) || !std::isfinite(dy)) throw ArgumentOutOfRangeError("scroll amounts must be finite");
  InputEvent e;
  e.kind = InputEvent::Kind::Scroll;
  e.scroll = {dx, dy};
  events_.push_back(e);
}

UIKey InputQueue::ParseKey(const std::string& name) {
  if (name == "submit") return UIKey::Submit;
  if (name == "cancel") return UIKey::Cancel;
  if (name == "up") return UIKey::Up;
  if (name == "down") return UIKey::Down;
  if (name == "left") return UIKey::Left;
  if (name == "right") return UIKey::Right;
  throw ArgumentOutOfRangeError("unknown UI key '" + name + "' (expected submit, cancel, up, down, left or right)");
}

void InputQueue::Key(const std::string& name) { Key(ParseKey(name)); }

void InputQueue::Key(UIKey key) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = key;
  events_.push_back(e);
}

void InputQueue::TypeText(std::string utf8) {
  if (utf8.empty()) return;
  InputEvent e;
  e.kind = InputEvent::Kind::Text;
  e.text = std::move(utf8);
  events_.push_back(std::move(e));
}

std::vector<InputEvent> InputQueue::TakeAll() {
  std::vector<InputEvent> out;
  // Swapping avoids copying the events; those pushed while the caller works through the result
  // wait for the next call.
  out.swap(events_);
  return out;
}
