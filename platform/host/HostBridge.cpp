#include "platform/host/HostBridge.h"

#include "platform/host/DesktopHost.h"

namespace {
std::unique_ptr<HostBridge>& Installed() {
  static std::unique_ptr<HostBridge> host;
  return host;
}
}  // namespace

HostBridge::~HostBridge() = default;

HostBridge& HostBridge::Current() {
  std::unique_ptr<HostBridge>& host = Installed();
  if (!host) host = std::make_unique<DesktopHost>();
  return *host;
}

void HostBridge::Install(std::unique_ptr<HostBridge> host) { Installed() = std::move(host); }
