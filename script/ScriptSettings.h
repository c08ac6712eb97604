#pragma once
// The script entrance's settings: the module's signing key and the limits of the script domain.
// The app declares them into the process settings at start-up.
#include <vector>

#include "platform/core/Settings.h"

const std::vector<SettingSpec>& ScriptSettingSpecs();
// Settings::Current() with these declared (once; the app has normally declared them already), so
// that the script entrance's own reads never meet an undeclared name.
Settings& ScriptSettings();
