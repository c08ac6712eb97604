/*
 * Finds a version entry by scanning the list in order, and passes the list's server address to the
 * client parameters.
 */
#include "flow/VersionListDocument.h"

const CSVersionInfo* VersionListDocument::FindEntry(const std::optional<std::string>& appVersion) const {
  if (!appVersion) return nullptr;
  for (const CSVersionInfo& entry : Entries) {
    if (entry.AppVersion() == appVersion) return &entry;
  }
  return nullptr;
}

void VersionListDocument::ApplyCenterServerURL(ClientParams& params) const {
  // Copying none clears the earlier address.
  if (HasCenterServerURL) params.CenterServerURL = CenterServerURL;
}
