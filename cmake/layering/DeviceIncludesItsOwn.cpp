// Compiled with the device library's include folders: its own headers and those of the libraries it
// links are found.
#include "device/COutLogManager.h"
#include "platform/core/Log.h"
