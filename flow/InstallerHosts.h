#pragma once
// Where a new installer may come from once the version list is signed: the installer address the
// central server answers must be https on a host the package names (--installer-hosts). Without
// the version-list key every http/https address is opened, as the opener allows.
#include <string>
#include <string_view>

#include "platform/core/Result.h"

class InstallerHosts {
 public:
  InstallerHosts() = delete;

  // Whether `address` may be opened under the settings now: always without a version-list key;
  // with one, an https address whose host (any case, no user part, any port) is in the list.
  static Result<void> Check(const std::string& address);

  // The rule itself: `hosts` is the setting's text, names separated by commas or white space.
  static Result<void> Check(std::string_view address, std::string_view hosts);
};
