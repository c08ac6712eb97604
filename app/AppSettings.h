#pragma once
// The app's own settings (the run's limits, the desktop host, the screen) and the composition of
// the process settings: every layer's list, declared in one place at start-up.
#include <vector>

#include "platform/core/Settings.h"

const std::vector<SettingSpec>& AppSettingSpecs();

// Declares, after the core's own settings, the app's, the flow's, the script entrance's, the
// device bridge's and the game connection's into Settings::Current() (the order --help lists
// them in), and hands the flow's settings to the platform layers. Before the command line is
// parsed; calling it again changes nothing.
void ComposeShellSettings();
