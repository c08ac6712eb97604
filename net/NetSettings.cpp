/*
 * Declares the connection's settings with their defaults and ranges, and reads the connect timeout
 * and the status flag in the form the connection uses. Reads go through NetSettings, which passes
 * the spec list along so that the names are declared before a value is looked up. The byte limits
 * are parsed in NetFrame, through the same function.
 */
#include "net/NetSettings.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "net/NetFrame.h"

const std::vector<SettingSpec>& NetSettingSpecs() {
  // The defaults are text copies of numbers in NetFrame, such as 16 * 1024 * 1024 = 16777216, so a
  // change there has to be repeated here.
  static const std::vector<SettingSpec> specs = {
      {"net-max-frame", "16777216", "longest frame in bytes the game connection accepts, 10 to 1073741824; a longer one ends reading (259)", false,
       SettingKind::Integer(NetFrame::HEADER_SIZE, NetFrame::MAX_FRAME_LIMIT, "BYTES")},
      {"net-max-backlog", "67108864", "bytes of received game messages that may wait for dispatch (each counts its body and 64 bytes); past it the connection closes with 259", false,
       SettingKind::Integer(1024, INT64_MAX, "BYTES")},
      {"net-max-send-queue", "16777216", "bytes of game messages that may wait to be written; a send that would pass it is refused", false,
       SettingKind::Integer(NetFrame::HEADER_SIZE, INT64_MAX, "BYTES")},
      {"net-connect-timeout", "10", "seconds a game connection's Connect may take, name lookup included, before it ends with 258; 0 = no limit, at most 86400", false,
       SettingKind::Seconds()},
      {"net-status-serial", "1", "the status messages 257 to 259 carry their connection's serial as their body; 0 = a nil body", false,
       SettingKind::Custom("FLAG", [](const std::string& value) {
         if (!Settings::FlagValue(value)) throw SettingsError("--net-status-serial takes 1 or 0, not '" + value + "'");
       })},
  };
  return specs;
}

Settings& NetSettings() { return Settings::CurrentWith<NetSettingSpecs>(); }

int NetConnectTimeoutMs() {
  constexpr double DAY = 86400.0;
  const double seconds = NetSettings().GetSeconds("net-connect-timeout");
  // Written as a negated test so that a NaN, which fails every ordered comparison, is refused too.
  if (!(seconds <= DAY)) {
    throw SettingsError("--net-connect-timeout must be at most " + std::to_string(static_cast<int>(DAY)) +
                        " seconds, not '" + NetSettings().Get("net-connect-timeout") + "'");
  }
  // A full day is 86400000 ms, well inside an int. An input of 0.0004 seconds rounds to 0 here and
  // is returned as 1.
  const auto ms = static_cast<int>(std::llround(seconds * 1000.0));
  return seconds > 0 && ms == 0 ? 1 : ms;  // a positive timeout never turns into "no limit"
}

bool NetStatusSerial() { return NetSettings().GetFlag("net-status-serial"); }
