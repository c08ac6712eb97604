#include "device/DeviceSettings.h"

#include "platform/core/TextUnits.h"

namespace {
// The messages never show the values: both are secrets.
void CheckCipherKey(const std::string& value) {
  const std::size_t bytes = TextUnits::IsValidUtf8(value) ? value.size() : TextUnits::ReplaceInvalidUtf8(value).size();
  if (bytes != 16 && bytes != 24 && bytes != 32) {
    throw SettingsError("setting 'aes-key' must be 16, 24 or 32 bytes of UTF-8, not " + std::to_string(bytes));
  }
}

void CheckCipherVector(const std::string& value) {
  const bool hex = value.size() == 32 && value.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  if (!hex) throw SettingsError("setting 'aes-iv' must be 32 hex digits (16 bytes)");
}
}  // namespace

const std::vector<SettingSpec>& DeviceSettingSpecs() {
  static const std::vector<SettingSpec> specs = {
      {"log-collector", "", "address of the log collector; empty = logs are not posted", false, SettingKind::Url()},
      {"aes-key", "kmtrwbyz7h42n9.5", "default key of the script-facing string cipher (16, 24 or 32 bytes of UTF-8)", false,
       SettingKind::Custom("KEY", CheckCipherKey)},
      {"aes-iv", "5c1e9b07f3a2d846e0b7194ac5f2368d", "initialisation vector of the script-facing string cipher, 32 hex digits", false,
       SettingKind::Custom("HEX", CheckCipherVector)},
  };
  return specs;
}

Settings& DeviceSettings() { return Settings::CurrentWith<DeviceSettingSpecs>(); }
