#include "device/DeviceSettings.h"

const std::vector<SettingSpec>& DeviceSettingSpecs() {
  static const std::vector<SettingSpec> specs = {
      {"log-collector", "", "address of the log collector; empty = logs are not posted"},
      {"aes-key", "kmtrwbyz7h42n9.5", "default key of the script-facing string cipher (16, 24 or 32 bytes of UTF-8)"},
      {"aes-iv", "5c1e9b07f3a2d846e0b7194ac5f2368d", "initialisation vector of the script-facing string cipher, 32 hex digits"},
  };
  return specs;
}

Settings& DeviceSettings() { return Settings::CurrentWith<DeviceSettingSpecs>(); }
