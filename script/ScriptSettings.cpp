#include "script/ScriptSettings.h"

#include <cstdint>

const std::vector<SettingSpec>& ScriptSettingSpecs() {
  static const std::vector<SettingSpec> specs = {
      {"module-key", "", "the script module's public key file", false, SettingKind::File()},
      {"script-call-limit", "5", "seconds one call into script code (a hook, a tick, a callback) may run before it is stopped with a script error; 0 = no limit", false, SettingKind::Seconds()},
      {"script-memory-limit", "268435456", "bytes the script domain may allocate; past it script code gets a Lua memory error; 0 = no limit", false,
       SettingKind::Integer(0, std::int64_t{1} << 48, "BYTES")},
  };
  return specs;
}

Settings& ScriptSettings() { return Settings::CurrentWith<ScriptSettingSpecs>(); }
