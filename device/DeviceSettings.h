#pragma once
// The device bridge's settings: where error lines are posted and the script-facing string
// cipher's key and vector. The app declares them into the process settings at start-up.
#include <vector>

#include "platform/core/Settings.h"

const std::vector<SettingSpec>& DeviceSettingSpecs();
// Settings::Current() with these declared (once; the app has normally declared them already), so
// that the device bridge's own reads never meet an undeclared name.
Settings& DeviceSettings();
