#pragma once
#include <string>
#include <vector>

#include "platform/core/MathTypes.h"
#include "platform/ui/EventData.h"

enum class UIKey { Submit, Cancel, Up, Down, Left, Right };

struct InputEvent {
  enum class Kind { Press, Move, Release, Scroll, Key, Text };
  Kind kind = Kind::Move;
  Vector2 position;  // Press, Move, Release: canvas pixels, y up
  PointerButton button = PointerButton::Left;
  Vector2 scroll;    // Scroll
  UIKey key = UIKey::Submit;
  std::string text;  // Text: UTF-8 typed by the user
};

// Synthetic input for windowless runs (tests, the headless runner, script code): pointer and key
// events in the order given, consumed by the event system in the next frame's input phase.
// Frame thread only.
class InputQueue {
 public:
  // ArgumentOutOfRangeError for a non-finite coordinate.
  void Press(float x, float y, PointerButton button = PointerButton::Left);
  void Move(float x, float y);
  void Release(float x, float y, PointerButton button = PointerButton::Left);
  void Scroll(float dx, float dy);
  // "submit", "cancel", "up", "down", "left" or "right"; ArgumentOutOfRangeError otherwise.
  void Key(const std::string& name);
  void Key(UIKey key);
  // Typed text (one character or a composed string) for the selected object.
  void TypeText(std::string utf8);
  // Press then release at one point.
  void Click(float x, float y, PointerButton button = PointerButton::Left);

  static UIKey ParseKey(const std::string& name);

  bool Empty() const { return events_.empty(); }
  std::size_t Count() const { return events_.size(); }
  // The queued events in order; the queue is left empty.
  std::vector<InputEvent> TakeAll();
  void Clear() { events_.clear(); }

 private:
  void PushPointer(InputEvent::Kind kind, float x, float y, PointerButton button);
  std::vector<InputEvent> events_;
};
