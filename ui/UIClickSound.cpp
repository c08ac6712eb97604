/*
 * Passes the fixed click sound number to the current entrance's audio hook, looked up on each
 * call.
 */
#include "ui/UIClickSound.h"

#include "platform/core/EntranceHooks.h"
#include "platform/core/Value.h"

void UIClickSound::Play() {
  EntranceHooks* entrance = EntranceHooks::Current();
  if (entrance == nullptr) return;
  IStaticMethod* hook = entrance->ProcessAudioSource();
  if (hook == nullptr) return;
  hook->Run(Value(CLICK_SOUND_ID));
}
