// The update flow's managers and records as script code reads them.
#include "device/ClientParams.h"
#include "flow/CSVersionInfo.h"
#include "flow/CVersionMgr.h"
#include "flow/Encryption.h"
#include "flow/UpdateDataState.h"
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"

SHELL_SCRIPT_VALUE_TYPE(ClientParams, "ClientParams");
SHELL_SCRIPT_VALUE_TYPE(CSVersionInfo, "CSVersionInfo");
SHELL_SCRIPT_ENUM(UpdateDataState, "UpdateDataState");

namespace {
CVersionMgr* VersionMgr() { return CVersionMgr::Instance(); }
UpdateDataState State(const CVersionMgr& m) { return m.mCheckUpdateState; }
std::optional<ClientParams> Params(const CVersionMgr& m) {
  if (const ::ClientParams* p = m.ClientParams()) return *p;
  return std::nullopt;
}
std::optional<CSVersionInfo> CurVersion(const CVersionMgr& m) {
  if (m.curVersionInfo) return *m.curVersionInfo;
  return std::nullopt;
}
std::string Decrypt(const std::string& text) { return Encryption::DeEncrypConfig(text); }
std::string Encrypt(const std::string& text) { return Encryption::EncrypConfig(text); }
}  // namespace

template <class T>
struct LuaArg<std::optional<T>, std::enable_if_t<ScriptValueType<T>::value>> {
  static bool Check(lua_State* L, int i) { return lua_isnoneornil(L, i) || LuaArg<T>::Check(L, i); }
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v) LuaArg<T>::Push(L, *v);
    else lua_pushnil(L);
  }
  static std::string Name() { return LuaArg<T>::Name() + "?"; }
};

void BindFlow() {
  ScriptEnum<UpdateDataState>("UpdateDataState")
      .Value("None", UpdateDataState::None)
      .Value("StartLoadConfig", UpdateDataState::StartLoadConfig)
      .Value("LoadConfiging", UpdateDataState::LoadConfiging)
      .Value("LoadConfiged", UpdateDataState::LoadConfiged)
      .Value("StartLoadApkList", UpdateDataState::StartLoadApkList)
      .Value("LoadApkListing", UpdateDataState::LoadApkListing)
      .Value("StartCheckUpdate", UpdateDataState::StartCheckUpdate)
      .Value("CheckUpdateing", UpdateDataState::CheckUpdateing)
      .Value("StartDownloadUpdate", UpdateDataState::StartDownloadUpdate)
      .Value("Downloading", UpdateDataState::Downloading)
      .Value("DownloadFailed", UpdateDataState::DownloadFailed)
      .Value("Downloaded", UpdateDataState::Downloaded)
      .Value("ResLoading", UpdateDataState::ResLoading)
      .Value("EnterGame", UpdateDataState::EnterGame);
  ScriptBinding<ClientParams>()
      .Summary("the packaged client parameters (a copy)")
      .Field<&ClientParams::ConfigList>("ConfigList")
      .Field<&ClientParams::CenterServerURL>("CenterServerURL")
      .Field<&ClientParams::ServerList>("ServerList")
      .Field<&ClientParams::Platform>("Platform")
      .Field<&ClientParams::Channel>("Channel")
      .Field<&ClientParams::AppVersion>("AppVersion");
  ScriptBinding<CSVersionInfo>()
      .Summary("one entry of the version list (a copy)")
      .Property<&CSVersionInfo::AppVersion, &CSVersionInfo::SetAppVersion>("AppVersion")
      .Property<&CSVersionInfo::NewAppVersion, &CSVersionInfo::SetNewAppVersion>("NewAppVersion")
      .Property<&CSVersionInfo::DllVersion, &CSVersionInfo::SetDllVersion>("DllVersion")
      .Property<&CSVersionInfo::CatalogJson, &CSVersionInfo::SetCatalogJson>("CatalogJson")
      .Property<&CSVersionInfo::ApkResUrl, &CSVersionInfo::SetApkResUrl>("ApkResUrl")
      .Property<&CSVersionInfo::ChangedResUrl, &CSVersionInfo::SetChangedResUrl>("ChangedResUrl")
      .Property<&CSVersionInfo::Domain, &CSVersionInfo::SetDomain>("Domain")
      .Property<&CSVersionInfo::ServerList, &CSVersionInfo::SetServerList>("ServerList")
      .Property<&CSVersionInfo::CDNVersion, &CSVersionInfo::SetCDNVersion>("CDNVersion")
      .Property<&CSVersionInfo::HasADV, &CSVersionInfo::SetHasADV>("HasADV")
      .Property<&CSVersionInfo::IsShowUpdateSize, &CSVersionInfo::SetIsShowUpdateSize>("IsShowUpdateSize")
      .Property<&CSVersionInfo::IsDownLoadNewApp, &CSVersionInfo::SetIsDownLoadNewApp>("IsDownLoadNewApp");
  ScriptBinding<CVersionMgr>()
      .Summary("the version manager (a singleton: CVersionMgr.Instance)")
      .StaticProperty<&VersionMgr>("Instance")
      .Property<&State>("mCheckUpdateState")
      .Property<&Params>("ClientParams")
      .Property<&CurVersion>("curVersionInfo")
      .Property<&CVersionMgr::AppName>("AppName")
      .Property<&CVersionMgr::AppID>("AppID")
      .Property<&CVersionMgr::OpenLog, &CVersionMgr::SetOpenLog>("OpenLog")
      .Method<&CVersionMgr::NeedDownLoadNewApp>("NeedDownLoadNewApp")
      .Method<&CVersionMgr::GetServerList>("GetServerList");
  ScriptBinding<Encryption>("Encryption")
      .Summary("the configuration text scrambler")
      .Static<&Decrypt>("DeEncrypConfig")
      .Static<&Encrypt>("EncrypConfig");
}
