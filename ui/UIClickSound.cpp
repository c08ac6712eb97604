/*
 * Fetches the script entrance and its audio hook anew at each call and passes the hook the sound
 * id.
 */
#include "ui/UIClickSound.h"

#include "platform/core/Value.h"
#include "script/ILEntrance.h"

void UIClickSound::Play() {
  ILEntrance* entrance = ILEntrance::Instance();
  if (entrance == nullptr) return;
  IStaticMethod* hook = entrance->ProcessAudioSource();
  if (hook == nullptr) return;
  hook->Run(Value(CLICK_SOUND_ID));
}
