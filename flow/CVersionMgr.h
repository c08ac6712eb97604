#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "device/ClientParams.h"
#include "flow/CSVersionInfo.h"
#include "flow/UpdateDataState.h"
#include "platform/core/CSingletonBaseInClient.h"
#include "platform/core/Delegate.h"
#include "platform/core/Result.h"
#include "platform/core/Routine.h"
#include "platform/core/Texture.h"

// Who this client is and what the operator allows: the flow state, the client parameters from the
// packaged configuration, the version list and the installed version's entry, and the installer
// address. Lives for the whole process.
class CVersionMgr : public CSingletonBaseInClient<CVersionMgr> {
  SHELL_OBJECT_TYPE(CVersionMgr)

 public:
  using StringCallback = Delegate<void(const std::string&)>;

  // Every entry of the version list by AppVersion; none until the first list has been read.
  std::unique_ptr<std::map<std::string, std::shared_ptr<CSVersionInfo>>> allVersionInfoDic;
  // The installed version's entry, shared with allVersionInfoDic; kept when a later list lacks it.
  std::shared_ptr<CSVersionInfo> curVersionInfo;
  UpdateDataState mCheckUpdateState = UpdateDataState::None;
  // The title picture once loaded; owned here, the UI holds weak handles.
  std::shared_ptr<Texture> titleTex;
  StringCallback loadingPanelCallback;
  StringCallback loginPanelCallback;
  std::optional<std::string> appDownLoadAddress;

  const std::optional<std::string>& AppName() const { return appName_; }
  const std::optional<std::string>& AppID() const { return appID_; }
  bool OpenLog() const { return openLog_; }
  void SetOpenLog(bool on) { openLog_ = on; }
  // None until the client configuration has been read.
  ::ClientParams* ClientParams() const { return clientParams_.get(); }

  void StartLoadConfigAddress(const std::string& _configFile);
  void StartLoadVersion();
  bool NeedDownLoadNewApp() const;
  void LoadAppAddress();
  std::optional<std::string> GetServerList() const;

  // Why the flow has stopped for good with no prompt to go on from (the client configuration
  // cannot be read, the version list has no entry for the installed version); empty while it
  // has not. The first reason is kept; the front end ends the run with it.
  const std::string& StartFailure() const { return startFailure_; }
  // Logs `why` as an error and keeps it as the StartFailure when there is none yet.
  void FailStart(const std::string& why);
  // The reason for a version list without the installed version's entry: the version looked
  // for, the list's address and a few of the versions it has.
  std::string MissingEntryReason() const;

  // Applies an unscrambled version list. Throws FormatError, changing nothing, when the list is
  // not a JSON object, lacks "VersionList", or holds a bad entry.
  void InitVersionInfo(const std::string& text);

 protected:
  void InitData() override;

 private:
  Routine LoadConfigAddress(std::string _configFile);
  Routine LoadTitleImage();
  Routine LoadVersion(std::string _configUrl);
  Routine RequestGetAppAddress();
  void ReportVersionListFailure();
  // The unscrambled list as InitVersionInfo reads it: with a version-list key, only a list whose
  // signature verifies, without its signature member; the failure says why it is refused.
  static Result<std::string> Authenticated(std::string text);

  std::optional<std::string> appName_;
  std::optional<std::string> appID_;
  bool openLog_ = true;
  std::unique_ptr<::ClientParams> clientParams_;
  std::string startFailure_;
};
