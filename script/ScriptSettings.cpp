#include "script/ScriptSettings.h"

const std::vector<SettingSpec>& ScriptSettingSpecs() {
  static const std::vector<SettingSpec> specs = {
      {"module-key", "", "the script module's public key file"},
      {"script-call-limit", "5", "seconds one call into script code (a hook, a tick, a callback) may run before it is stopped with a script error; 0 = no limit"},
      {"script-memory-limit", "268435456", "bytes the script domain may allocate; past it script code gets a Lua memory error; 0 = no limit"},
  };
  return specs;
}

Settings& ScriptSettings() { return Settings::CurrentWith<ScriptSettingSpecs>(); }
