#pragma once
// The process settings as the shell's start-up composes them, for tests that drive the layers in
// one process: every layer's settings below the app declared into test_support::ShellSettings(), and the
// flow's settings handed to the web pump, the asset layer and the address opener.
#include "device/DeviceSettings.h"
#include "flow/FlowSettings.h"
#include "net/NetSettings.h"
#include "platform/core/Settings.h"
#include "tests/support/ShellSettings.h"
#include "script/ScriptSettings.h"

namespace test_support {

inline Settings& ShellSettings() {
  static const bool composed = [] {
    FlowSettings();
    ScriptSettings();
    DeviceSettings();
    NetSettings();
    InstallFlowSettings();
    return true;
  }();
  (void)composed;
  return Settings::Current();
}

}  // namespace test_support
