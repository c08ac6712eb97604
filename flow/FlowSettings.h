#pragma once
// The update flow's settings: the package and data folders, the installer opener, the web
// timeouts and the content download. The flow reads them and hands them to the platform layers
// it drives (web, assets, host), which read no setting themselves.
#include <vector>

#include "platform/core/Settings.h"

const std::vector<SettingSpec>& FlowSettingSpecs();
// Settings::Current() with these declared (once; the app has normally declared them already), so
// that the flow's own reads never meet an undeclared name.
Settings& FlowSettings();

// Points the web pump, the asset layer and the address opener at these settings of
// Settings::Current(); each value is read when it is used, with the setting's own check, so a
// changed setting counts from the next use. Start-up (and tests); installing again changes nothing.
void InstallFlowSettings();
