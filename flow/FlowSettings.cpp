#include "flow/FlowSettings.h"

#include <cstdint>

#include "platform/assets/AssetSettings.h"
#include "platform/host/AddressOpener.h"
#include "platform/web/WebService.h"

const std::vector<SettingSpec>& FlowSettingSpecs() {
  static const std::vector<SettingSpec> specs = {
      {"package", "package", "the package files folder", false, SettingKind::Folder()},
      {"data", "data", "the writable data folder: content cache, downloads", false, SettingKind::Folder()},
      {"opener", "xdg-open", "program that opens installer addresses (http/https only, started without a shell); empty = only log them", false,
       SettingKind::Text("PROGRAM")},
      {"connect-timeout", "10", "seconds for a web request to connect", false, SettingKind::Seconds()},
      {"low-speed-timeout", "20", "seconds a transfer may stay below 1 byte/s before it fails", false, SettingKind::Seconds()},
      {"content-transfers", "8", "bundle downloads that run at once, 1 to 64 (sixty-four times as many, at most 512, are prepared ahead)", false,
       SettingKind::Integer(1, 64)},
      {"content-free-space", "", "bytes the content download counts as free on the data folder's disk; empty = ask the file system", false,
       SettingKind::Integer(0, INT64_MAX, "BYTES", true)},
      {"content-key", "", "public key file of the content catalogs; when set, an updated catalog is used only if its catalog.sig verifies", false,
       SettingKind::File()},
  };
  return specs;
}

void InstallFlowSettings() {
  WebService::TransferLimits::SetSource([] {
    const Settings& settings = FlowSettings();
    return WebService::TransferLimits::FromSeconds(settings.GetSeconds("connect-timeout"), settings.GetSeconds("low-speed-timeout"));
  });
  AssetSettings sources;
  sources.packageFolder = [] { return FlowSettings().Get("package"); };
  sources.dataFolder = [] { return FlowSettings().Get("data"); };
  sources.transferLimit = [] { return static_cast<std::size_t>(FlowSettings().GetInteger("content-transfers", 1, 64)); };
  sources.statedFreeSpace = [] { return FlowSettings().Get("content-free-space"); };
  sources.contentKeyFile = [] { return FlowSettings().Get("content-key"); };
  AssetSettings::Install(std::move(sources));
  AddressOpener::SetProgramSource([] { return FlowSettings().Get("opener"); });
}

Settings& FlowSettings() { return Settings::CurrentWith<FlowSettingSpecs>(); }
