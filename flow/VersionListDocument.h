#pragma once
#include <optional>
#include <string>
#include <vector>

#include "device/ClientParams.h"
#include "flow/CSVersionInfo.h"

// Everything one version list says, read in full before any of it is used, so that a list that
// turns out to be bad leaves the version manager as it was.
struct VersionListDocument {
  // "AppName"; none when absent or not a string.
  std::optional<std::string> AppName;
  // "AppleID"; none when absent or not a string.
  std::optional<std::string> AppID;
  // True when the list has "CenterServerURL"; the value is then CenterServerURL, none when it is
  // not a string (the same rule as every other string of these documents).
  bool HasCenterServerURL = false;
  std::optional<std::string> CenterServerURL;
  // "OpenLog": true exactly when the string "1".
  bool OpenLog = false;
  // "VersionList" in document order. Every entry has an AppVersion and no two share one.
  std::vector<CSVersionInfo> Entries;

  // The entry whose AppVersion equals `appVersion` exactly (case-sensitive), or nullptr, also when
  // `appVersion` is none. The pointer is valid while this document and its Entries are unchanged.
  const CSVersionInfo* FindEntry(const std::optional<std::string>& appVersion) const;

  // Replaces params.CenterServerURL when the list has "CenterServerURL"; otherwise leaves it alone.
  void ApplyCenterServerURL(ClientParams& params) const;
};
