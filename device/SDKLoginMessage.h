#pragma once
#include <cstdint>
#include <string>

// The login result as script code may keep it; the shell neither fills nor reads it.
struct SDKLoginMessage {
  std::string UserID;
  std::string LoginName;
  std::string Sign;
  std::string Time;
  std::string Token;
  std::int32_t ServerID = 0;
  std::int32_t Port = 0;
  std::string ServerLink;

  bool operator==(const SDKLoginMessage&) const = default;
};
