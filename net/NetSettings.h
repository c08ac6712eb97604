#pragma once
// The game connection's settings: limits on what a connection holds in memory. The app declares
// them into the process settings at start-up; CNetwork reads them when a connection starts.
#include <vector>

#include "platform/core/Settings.h"

const std::vector<SettingSpec>& NetSettingSpecs();
// Settings::Current() with these declared (once; the app has normally declared them already), so
// that the game connection's own reads never meet an undeclared name.
Settings& NetSettings();
