#pragma once
// The UI toolkit's event records as script code sees them: lent for the length of the handler call.
#include "platform/script/Borrowed.h"
#include "platform/ui/EventData.h"

SHELL_SCRIPT_BORROWED_TYPE(BaseEventData, "BaseEventData");
SHELL_SCRIPT_BORROWED_TYPE(PointerEventData, "PointerEventData");
SHELL_SCRIPT_BORROWED_TYPE(AxisEventData, "AxisEventData");
