#pragma once
// The game connection's settings: limits on what a connection holds in memory, how long a connect
// may take, and what the status messages carry. The app declares
// them into the process settings at start-up; CNetwork reads them when a connection starts.
#include <vector>

#include "platform/core/Settings.h"

const std::vector<SettingSpec>& NetSettingSpecs();
// Settings::Current() with these declared (once; the app has normally declared them already), so
// that the game connection's own reads never meet an undeclared name.
Settings& NetSettings();

// "net-connect-timeout" in whole milliseconds (0: no limit of the shell's own); SettingsError
// for a value that is not a number of seconds up to a day.
int NetConnectTimeoutMs();
// "net-status-serial": whether the status messages 257 to 259 carry their connection's serial.
bool NetStatusSerial();
