#include "net/NetSettings.h"

#include <cstdint>

#include "net/NetFrame.h"

const std::vector<SettingSpec>& NetSettingSpecs() {
  static const std::vector<SettingSpec> specs = {
      {"net-max-frame", "16777216", "longest frame in bytes the game connection accepts, 10 to 1073741824; a longer one ends reading (259)", false,
       SettingKind::Integer(NetFrame::HEADER_SIZE, NetFrame::MAX_FRAME_LIMIT, "BYTES")},
      {"net-max-backlog", "67108864", "bytes of received game messages that may wait for dispatch (each counts its body and 64 bytes); past it the connection closes with 259", false,
       SettingKind::Integer(1024, INT64_MAX, "BYTES")},
      {"net-max-send-queue", "16777216", "bytes of game messages that may wait to be written; a send that would pass it is refused", false,
       SettingKind::Integer(NetFrame::HEADER_SIZE, INT64_MAX, "BYTES")},
  };
  return specs;
}

Settings& NetSettings() { return Settings::CurrentWith<NetSettingSpecs>(); }
