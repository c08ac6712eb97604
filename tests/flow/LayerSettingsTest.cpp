// The process settings as the layers declare them: the documented defaults of each layer's
// settings, and the values the flow hands to the platform layers, which read no setting.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/assets/AssetSettings.h"
#include "platform/core/Settings.h"
#include "platform/web/WebService.h"
#include "tests/support/EnvironmentVariable.h"
#include "tests/support/ShellSettings.h"

namespace {

using test_support::EnvironmentVariable;

TEST(LayerSettingsTest, LayersHaveTheDocumentedDefaults) {
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"package", "package"}, {"data", "data"},          {"log-collector", ""},       {"module-key", ""},
      {"connect-timeout", "10"}, {"low-speed-timeout", "20"}, {"opener", "xdg-open"}, {"content-transfers", "8"},
      {"net-max-frame", "16777216"}, {"script-call-limit", "5"}, {"low-speed-limit", "1024"}, {"max-document-size", "16777216"},
  };
  // A fresh object over the declared lists: other tests of this process set options on the
  // process-wide settings (the flow's tests point `opener` at a harmless program).
  Settings settings(test_support::ShellSettings().Specs());
  for (const auto& [name, value] : expected) {
    EnvironmentVariable unset(Settings::EnvironmentName(name));
    EXPECT_EQ(settings.Get(name), value) << name;
    EXPECT_EQ(settings.Source(name), "default") << name;
  }
}

// The platform layers ask for the values when they use them: a changed setting counts from the
// next use, and a malformed one fails there with the setting's own message.
TEST(LayerSettingsTest, PlatformLayersTakeTheFlowsSettingsWhenUsed) {
  Settings& settings = test_support::ShellSettings();
  settings.Set("package", "/given/package");
  settings.Set("content-transfers", "3");
  settings.Set("connect-timeout", "1.5");
  EXPECT_EQ(AssetSettings::PackageFolder(), "/given/package");
  EXPECT_EQ(AssetSettings::TransferLimit(), 3u);
  EXPECT_EQ(WebService::TransferLimits::Current().connectMs, 1500);
  settings.Set("low-speed-limit", "2048");
  settings.Set("max-document-size", "4096");
  EXPECT_EQ(WebService::TransferLimits::Current().lowSpeedBytes, 2048);
  EXPECT_EQ(WebService::TransferLimits::Current().documentBytes, 4096u);
  settings.Set("max-document-size", "1023");
  EXPECT_THROW(WebService::TransferLimits::Current(), SettingsError);
  settings.Set("content-transfers", "65");
  try {
    static_cast<void>(AssetSettings::TransferLimit());
    ADD_FAILURE() << "no error";
  } catch (const SettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("setting 'content-transfers' (option --content-transfers) must be a whole number from 1 to 64"),
              std::string::npos) << e.what();
  }
  for (const char* name : {"package", "content-transfers", "connect-timeout", "low-speed-limit", "max-document-size"}) {
    for (const SettingSpec& spec : settings.Specs()) {
      if (spec.name == name) settings.Set(name, spec.defaultValue);
    }
  }
  EXPECT_EQ(AssetSettings::PackageFolder(), "package");
}

}  // namespace
