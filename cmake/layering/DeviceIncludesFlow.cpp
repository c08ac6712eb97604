// Compiled with the device library's include folders: the flow sits above the device bridge, so
// this include must not be found.
#include "flow/CVersionMgr.h"
