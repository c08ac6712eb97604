/*
 * Keeps the installed host in a function-local static and builds a default DesktopHost on first
 * need, so Install(nullptr) takes effect at the next Current().
 */
#include "platform/host/HostBridge.h"

#include "platform/host/DesktopHost.h"

namespace {
std::shared_ptr<HostBridge>& Installed() {
  static std::shared_ptr<HostBridge> host;
  return host;
}
}  // namespace

HostBridge::~HostBridge() = default;

void HostBridge::CallWithoutResult(const std::string& method, const std::vector<Value>& args) {
  static_cast<void>(Call(method, args));
}

HostBridge& HostBridge::Current() {
  std::shared_ptr<HostBridge>& host = Installed();
  if (!host) host = std::make_shared<DesktopHost>();
  return *host;
}

void HostBridge::Install(std::unique_ptr<HostBridge> host) { Installed() = std::move(host); }

std::shared_ptr<HostBridge> HostBridge::Activity() {
  // Called for its side effect: it fills an empty slot, so the host dereferenced below is not
  // null.
  Current();
  const std::shared_ptr<HostBridge>& host = Installed();
  return host->HasActivity() ? host : nullptr;
}
