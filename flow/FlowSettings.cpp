#include "flow/FlowSettings.h"

#include <cstdint>

#include "platform/assets/AssetSettings.h"
#include "platform/host/AddressOpener.h"
#include "platform/web/WebService.h"

#include <cstdint>

const std::vector<SettingSpec>& FlowSettingSpecs() {
  static const std::vector<SettingSpec> specs = {
      {"package", "package", "the package files folder", false, SettingKind::Folder()},
      {"data", "data", "the writable data folder: content cache, downloads", false, SettingKind::Folder()},
      {"opener", "xdg-open", "program that opens installer addresses (http/https only, started without a shell); empty = only log them", false,
       SettingKind::Text("PROGRAM")},
      {"connect-timeout", "10", "seconds for a web request to connect", false, SettingKind::Seconds()},
      {"low-speed-timeout", "20", "seconds a transfer may stay below --low-speed-limit before it fails", false, SettingKind::Seconds()},
      {"low-speed-limit", "1024", "bytes a second a transfer must keep up, over --low-speed-timeout, 1 to 1073741824", false,
       SettingKind::Integer(1, std::int64_t{1} << 30, "BYTES")},
      {"max-document-size", "16777216", "bytes a catalog, the version list or a package file fetched by a web request may have, 1024 to 1073741824", false,
       SettingKind::Integer(1024, std::int64_t{1} << 30, "BYTES")},
      {"content-transfers", "8", "bundle downloads that run at once, 1 to 64 (sixty-four times as many, at most 512, are prepared ahead)", false,
       SettingKind::Integer(1, 64)},
      {"content-free-space", "", "bytes the content download counts as free on the data folder's disk; empty = ask the file system", false,
       SettingKind::Integer(0, INT64_MAX, "BYTES", true)},
      {"content-key", "", "public key file (or key list) of the content catalogs; when set, an updated catalog is used only if its catalog.sig verifies and it is bound to this client (channel, sequence, expiry)", false,
       SettingKind::File()},
      {"version-list-key", "", "public key file of the version list; when set, a version list is used only if its signature verifies, and installer addresses must be https on --installer-hosts", false,
       SettingKind::File()},
      {"installer-hosts", "", "with --version-list-key: the hosts installer addresses may name, separated by commas or spaces", false,
       SettingKind::Text("HOSTS")},
  };
  return specs;
}

void InstallFlowSettings() {
  WebService::TransferLimits::SetSource([] {
    const Settings& settings = FlowSettings();
    WebService::TransferLimits limits =
        WebService::TransferLimits::FromSeconds(settings.GetSeconds("connect-timeout"), settings.GetSeconds("low-speed-timeout"));
    limits.lowSpeedBytes = static_cast<long>(settings.GetInteger("low-speed-limit", 1, std::int64_t{1} << 30));
    limits.documentBytes = static_cast<std::uint64_t>(settings.GetInteger("max-document-size", 1024, std::int64_t{1} << 30));
    return limits;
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
