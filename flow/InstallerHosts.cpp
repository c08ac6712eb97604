#include "flow/InstallerHosts.h"

#include <vector>

#include "flow/FlowSettings.h"

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string> Names(std::string_view hosts) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < hosts.size()) {
    const std::size_t end = hosts.find_first_of(", \t\r\n", at);
    const std::string_view name = hosts.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (!name.empty()) out.push_back(Lower(name));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return out;
}

}  // namespace

Result<void> InstallerHosts::Check(const std::string& address) {
  if (FlowSettings().Get("version-list-key").empty()) return {};
  return Check(address, FlowSettings().Get("installer-hosts"));
}

Result<void> InstallerHosts::Check(std::string_view address, std::string_view hosts) {
  constexpr std::string_view HTTPS = "https://";
  if (address.size() < HTTPS.size() || Lower(address.substr(0, HTTPS.size())) != HTTPS) {
    return Failure{"with a signed version list the installer address must be https"};
  }
  const std::string_view rest = address.substr(HTTPS.size());
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return Failure{"the installer address names a user"};
  // A port is allowed; an IPv6 literal keeps its brackets and must be listed with them.
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    authority = authority.substr(0, colon);
  }
  const std::string host = Lower(authority);
  if (host.empty()) return Failure{"the installer address names no host"};
  for (const std::string& name : Names(hosts)) {
    if (name == host) return {};
  }
  return Failure{"its host '" + host + "' is not one of the installer hosts (--installer-hosts)"};
}
