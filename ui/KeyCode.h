#pragma once

// Key codes as the input layer numbers them (letters are their lower-case character codes, keypad
// keys from 256, mouse buttons from 323, joystick buttons from 330). Any other number is a key
// code too; it simply has no name here.
enum class KeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Clear = 12,
  Return = 13,
  Pause = 19,
  Escape = 27,
  Space = 32,
  Percent = 37,
  Alpha0 = 48,
  A = 97,
  Z = 122,
  Delete = 127,
  Keypad0 = 256,
  KeypadEnter = 271,
  UpArrow = 273,
  F1 = 282,
  F15 = 296,
  Mouse0 = 323,
  Mouse1 = 324,
  Mouse2 = 325,
  Mouse6 = 329,
  JoystickButton0 = 330,
  JoystickButton19 = 349,
};
