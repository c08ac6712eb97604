/*
 * Gathers the app's own options into one table and declares it, with the flow, script, device and
 * net tables, into the process settings. The Custom kinds check a value by running the
 * ScreenFrontEnd parser that later reads it and dropping the result, so both places accept the
 * same format.
 */
#include "app/AppSettings.h"

#include <cstdint>

#include "app/ScreenFrontEnd.h"

#include "device/DeviceSettings.h"
#include "flow/FlowSettings.h"
#include "net/NetSettings.h"
#include "script/ScriptSettings.h"

// Built once, at the first call, so the returned reference stays valid afterwards. The safe-area
// check passes 1 << 20 for both sides to judge the format alone: an inset has at most five digits,
// and 99999 + 99999 = 199998 stays below 1048576. Whether the insets fit the chosen screen-size is
// tested in ScreenFrontEnd's constructor.
const std::vector<SettingSpec>& AppSettingSpecs() {
  static const std::vector<SettingSpec> specs = {
      {"host", "", "JSON file with the desktop host's answers", false, SettingKind::File()},
      {"seconds", "0", "stop the shell after this many seconds; 0 = run until it quits", false, SettingKind::Seconds()},
      {"frames", "0", "stop the shell after this many frames; 0 = run until it quits", false, SettingKind::Integer(0, INT32_MAX)},
      {"headless", "1", "run without a window", true},
      {"window", "", "show the screen in a window with mouse and keyboard input when a display is available (DISPLAY)", true},
      {"screen-size", "1280x720", "the screen's size in pixels, WIDTHxHEIGHT; canvases are stretched over it", false,
       SettingKind::Custom("WxH", [](const std::string& value) { (void)ScreenFrontEnd::ParseScreenSize(value); })},
      {"safe-area", "", "pixels the screen's safe area leaves out at each edge, LEFT,TOP,RIGHT,BOTTOM (a notch on the left of a phone held sideways: 88,0,0,0); empty = the whole screen", false,
       SettingKind::Custom("L,T,R,B", [](const std::string& value) { (void)ScreenFrontEnd::ParseSafeArea(value, 1 << 20, 1 << 20); })},
      {"screenshot", "", "folder for screenshots NNNN-<what>.png: one whenever the loading panel or the prompt changes (at most one a frame) and at each scene switch; empty = none", false,
       SettingKind::Folder()},
      {"screenshot-at", "", "frame numbers (0-based, comma-separated) to take a screenshot at, into the --screenshot folder (else ./screenshots)", false,
       SettingKind::Custom("FRAMES", [](const std::string& value) { (void)ScreenFrontEnd::ParseFrames(value); })},
      {"font", "", "font file for labels; empty = the Chinese font fontconfig finds (fonts-wqy-microhei)", false, SettingKind::File()},
  };
  return specs;
}

void ComposeShellSettings() {
  Settings& settings = Settings::Current();
  for (const std::vector<SettingSpec>* layer :
       {&AppSettingSpecs(), &FlowSettingSpecs(), &ScriptSettingSpecs(), &DeviceSettingSpecs(), &NetSettingSpecs()}) {
    settings.Declare(*layer);
  }
  // Comes after the loop, once the flow's list has been declared.
  InstallFlowSettings();
}
