#pragma once
#include <optional>
#include <string>
#include <utility>

class JsonValue;

// One client version as the version list describes it.
class CSVersionInfo {
 public:
  // Every string none, every flag false.
  CSVersionInfo() = default;

  // Fills the properties whose keys `versionData` has, in the order of the properties below. A
  // string property takes the value only when it is a JSON string and becomes none otherwise; a
  // flag is true exactly when the value is the string "1" (1, true and "true" all read as false).
  // Properties whose keys are absent keep their defaults. Throws FormatError when `versionData` is
  // not a dictionary.
  explicit CSVersionInfo(const JsonValue& versionData);

  // Key "version".
  const std::optional<std::string>& AppVersion() const { return appVersion_; }
  void SetAppVersion(std::optional<std::string> v) { appVersion_ = std::move(v); }
  // Key "newVersion".
  const std::optional<std::string>& NewAppVersion() const { return newAppVersion_; }
  void SetNewAppVersion(std::optional<std::string> v) { newAppVersion_ = std::move(v); }
  // Key "dllVersion".
  const std::optional<std::string>& DllVersion() const { return dllVersion_; }
  void SetDllVersion(std::optional<std::string> v) { dllVersion_ = std::move(v); }
  // Key "catalogJson".
  const std::optional<std::string>& CatalogJson() const { return catalogJson_; }
  void SetCatalogJson(std::optional<std::string> v) { catalogJson_ = std::move(v); }
  // Key "apkResUrl".
  const std::optional<std::string>& ApkResUrl() const { return apkResUrl_; }
  void SetApkResUrl(std::optional<std::string> v) { apkResUrl_ = std::move(v); }
  // Key "changedResUrl".
  const std::optional<std::string>& ChangedResUrl() const { return changedResUrl_; }
  void SetChangedResUrl(std::optional<std::string> v) { changedResUrl_ = std::move(v); }
  // Key "domain".
  const std::optional<std::string>& Domain() const { return domain_; }
  void SetDomain(std::optional<std::string> v) { domain_ = std::move(v); }
  // Key "serverList".
  const std::optional<std::string>& ServerList() const { return serverList_; }
  void SetServerList(std::optional<std::string> v) { serverList_ = std::move(v); }
  // Key "cdnVersion".
  const std::optional<std::string>& CDNVersion() const { return cdnVersion_; }
  void SetCDNVersion(std::optional<std::string> v) { cdnVersion_ = std::move(v); }
  // Key "HasADV".
  bool HasADV() const { return hasADV_; }
  void SetHasADV(bool v) { hasADV_ = v; }
  // Key "ShowUpdateSize".
  bool IsShowUpdateSize() const { return isShowUpdateSize_; }
  void SetIsShowUpdateSize(bool v) { isShowUpdateSize_ = v; }
  // Key "DownLoadNewApp".
  bool IsDownLoadNewApp() const { return isDownLoadNewApp_; }
  void SetIsDownLoadNewApp(bool v) { isDownLoadNewApp_ = v; }

  bool operator==(const CSVersionInfo&) const = default;

 private:
  std::optional<std::string> appVersion_;
  std::optional<std::string> newAppVersion_;
  std::optional<std::string> dllVersion_;
  std::optional<std::string> catalogJson_;
  std::optional<std::string> apkResUrl_;
  std::optional<std::string> changedResUrl_;
  std::optional<std::string> domain_;
  std::optional<std::string> serverList_;
  std::optional<std::string> cdnVersion_;
  bool hasADV_ = false;
  bool isShowUpdateSize_ = false;
  bool isDownLoadNewApp_ = false;
};
