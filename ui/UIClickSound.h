#pragma once

// The click sound of the parameterised controls: the script module's audio hook is asked to play
// sound 2002. Without a script entrance or its audio hook nothing is asked for and the click goes
// on; a failing hook propagates to the caller (the UI event dispatch logs it).
class UIClickSound {
 public:
  static constexpr int CLICK_SOUND_ID = 2002;
  static void Play();
};
