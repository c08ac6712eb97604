#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Object.h"

// The client configuration as a data asset, so designers can keep one in a package. It mirrors
// ClientParams field for field (same names, types and order); start-up reads the configuration
// document instead, so nothing consults this asset at run time.
class CClientInfo : public Object {
  SHELL_OBJECT_TYPE(CClientInfo)

 public:
  std::optional<std::string> ConfigList;
  std::optional<std::string> CenterServerURL;
  std::optional<std::string> ServerList;
  std::int32_t Platform = 0;
  std::int32_t Channel = 0;
  std::optional<std::string> AppVersion;
};
