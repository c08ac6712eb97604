#include "app/AppSettings.h"

#include "device/DeviceSettings.h"
#include "flow/FlowSettings.h"
#include "net/NetSettings.h"
#include "script/ScriptSettings.h"

const std::vector<SettingSpec>& AppSettingSpecs() {
  static const std::vector<SettingSpec> specs = {
      {"host", "", "JSON file with the desktop host's answers"},
      {"seconds", "0", "stop the shell after this many seconds; 0 = run until it quits"},
      {"frames", "0", "stop the shell after this many frames; 0 = run until it quits"},
      {"headless", "1", "run without a window", true},
      {"window", "", "show the screen in a window with mouse and keyboard input when a display is available (DISPLAY)", true},
      {"screen-size", "1280x720", "the screen's size in pixels, WIDTHxHEIGHT; canvases are stretched over it"},
      {"safe-area", "", "pixels the screen's safe area leaves out at each edge, LEFT,TOP,RIGHT,BOTTOM (a notch on the left of a phone held sideways: 88,0,0,0); empty = the whole screen"},
      {"screenshot", "", "folder for screenshots NNNN-<what>.png: one whenever the loading panel or the prompt changes (at most one a frame) and at each scene switch; empty = none"},
      {"screenshot-at", "", "frame numbers (0-based, comma-separated) to take a screenshot at, into the --screenshot folder (else ./screenshots)"},
      {"font", "", "font file for labels; empty = the Chinese font fontconfig finds (fonts-wqy-microhei)"},
  };
  return specs;
}

void ComposeShellSettings() {
  Settings& settings = Settings::Current();
  for (const std::vector<SettingSpec>* layer :
       {&AppSettingSpecs(), &FlowSettingSpecs(), &ScriptSettingSpecs(), &DeviceSettingSpecs(), &NetSettingSpecs()}) {
    settings.Declare(*layer);
  }
  InstallFlowSettings();
}
