/*
 * Fills a version entry from a parsed JSON dictionary. The constructor first checks the kind of
 * the value, then hands each key with its matching setter to one of two helpers, which look the
 * key up and call the setter only when it is found.
 */
#include "flow/CSVersionInfo.h"

#include <string_view>

#include "platform/core/Errors.h"
#include "platform/core/JsonValue.h"

namespace {

// The setter arrives as a member pointer, so one lookup serves every string property. A key
// present with null or a number still calls it, with none.
void ReadString(const JsonValue& data, std::string_view key, void (CSVersionInfo::*set)(std::optional<std::string>),
                CSVersionInfo& info) {
  const JsonValue* value = data.Find(key);
  if (value == nullptr) return;
  (info.*set)(value->IsString() ? std::optional<std::string>(value->AsString()) : std::nullopt);
}

void ReadFlag(const JsonValue& data, std::string_view key, void (CSVersionInfo::*set)(bool), CSVersionInfo& info) {
  const JsonValue* value = data.Find(key);
  if (value == nullptr) return;
  (info.*set)(value->IsString() && value->AsString() == "1");
}

}  // namespace

// Default member initialisers have run before this body, so a key that is absent leaves none or
// false, not an indeterminate value. When the check throws, no object comes into being.
CSVersionInfo::CSVersionInfo(const JsonValue& versionData) {
  if (!versionData.IsDictionary()) {
    throw FormatError(std::string("a version entry must be a dictionary, not ") +
                      JsonValue::KindName(versionData.GetKind()));
  }
  ReadString(versionData, "version", &CSVersionInfo::SetAppVersion, *this);
  ReadString(versionData, "newVersion", &CSVersionInfo::SetNewAppVersion, *this);
  ReadString(versionData, "dllVersion", &CSVersionInfo::SetDllVersion, *this);
  ReadString(versionData, "catalogJson", &CSVersionInfo::SetCatalogJson, *this);
  ReadString(versionData, "apkResUrl", &CSVersionInfo::SetApkResUrl, *this);
  ReadString(versionData, "changedResUrl", &CSVersionInfo::SetChangedResUrl, *this);
  ReadString(versionData, "domain", &CSVersionInfo::SetDomain, *this);
  ReadString(versionData, "serverList", &CSVersionInfo::SetServerList, *this);
  ReadString(versionData, "cdnVersion", &CSVersionInfo::SetCDNVersion, *this);
  ReadFlag(versionData, "HasADV", &CSVersionInfo::SetHasADV, *this);
  ReadFlag(versionData, "ShowUpdateSize", &CSVersionInfo::SetIsShowUpdateSize, *this);
  ReadFlag(versionData, "DownLoadNewApp", &CSVersionInfo::SetIsDownLoadNewApp, *this);
}
