#pragma once
#include "platform/core/Delegate.h"

// A parameterless UI action (button presses, prompt actions). Has an identity, so that adding and
// removing the same action from a listener list behaves predictably.
using UIAction = Delegate<void()>;
