#pragma once
#include <cstdint>
#include <optional>
#include <string>

// Which client this is and where it finds the version list, as read from the client configuration
// (the version list may replace CenterServerURL later). A string that the configuration does not
// give, or gives as something other than a JSON string, is none.
struct ClientParams {
  // Address of the version list.
  std::optional<std::string> ConfigList;
  std::optional<std::string> CenterServerURL;
  std::optional<std::string> ServerList;
  std::int32_t Platform = 0;
  std::int32_t Channel = 0;
  std::optional<std::string> AppVersion;

  bool operator==(const ClientParams&) const = default;
};
