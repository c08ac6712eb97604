// The update flow's managers and records as script code reads them.
#include "device/ClientParams.h"
#include "flow/CSVersionInfo.h"
#include "flow/CVersionMgr.h"
#include "flow/Encryption.h"
#include "flow/UpdateDataState.h"
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"

// Both records cross into Lua by value, so a script that edits one changes its own copy and not
// the manager's.
SHELL_SCRIPT_VALUE_TYPE(ClientParams, "ClientParams");
SHELL_SCRIPT_VALUE_TYPE(CSVersionInfo, "CSVersionInfo");
SHELL_SCRIPT_ENUM(UpdateDataState, "UpdateDataState");

namespace {
CVersionMgr* VersionMgr() { return CVersionMgr::Instance(); }
UpdateDataState State(const CVersionMgr& m) { return m.mCheckUpdateState; }
// Copies the parameters if the manager has them. A null pointer becomes nullopt, which the LuaArg
// specialisation below turns into nil, so script must test the result before it reads a field.
std::optional<ClientParams> Params(const CVersionMgr& m) {
  if (const ::ClientParams* p = m.ClientParams()) return *p;
  return std::nullopt;
}
// Works like Params: a copy of the current entry, or nil in Lua while there is none. Because each
// read makes a new copy, setting a property on the result does not alter curVersionInfo.
std::optional<CSVersionInfo> CurVersion(const CVersionMgr& m) {
  if (m.curVersionInfo) return *m.curVersionInfo;
  return std::nullopt;
}
std::string Decrypt(const std::string& text) { return Encryption::DeEncrypConfig(text); }
std::string Encrypt(const std::string& text) { return Encryption::EncrypConfig(text); }
}  // namespace

// Converts an optional record for Lua. The enable_if limits it to types registered as script value
// types, which leaves other optionals to their own conversions. It must stand before BindFlow,
// because binding Params and CurVersion there makes the compiler instantiate it.
template <class T>
struct LuaArg<std::optional<T>, std::enable_if_t<ScriptValueType<T>::value>> {
  // A missing argument counts the same as an explicit nil; anything else must pass T's own check.
  static bool Check(lua_State* L, int i) { return lua_isnoneornil(L, i) || LuaArg<T>::Check(L, i); }
  static void Push(lua_State* L, const std::optional<T>& v) {
    // Exactly one value is pushed on either path, so the Lua stack grows by one whether or not a
    // record is present.
    if (v) LuaArg<T>::Push(L, *v);
    else lua_pushnil(L);
  }
  // Marks the type as optional in script signatures: a T named ClientParams gives "ClientParams?".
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
      .Doc("the address of the version list; nil when the configuration gives none")
      .Field<&ClientParams::CenterServerURL>("CenterServerURL")
      .Doc("the central server's address (the version list may replace it); nil for none")
      .Field<&ClientParams::ServerList>("ServerList")
      .Doc("the server list address; nil for none")
      .Field<&ClientParams::Platform>("Platform")
      .Doc("the platform number the reports carry")
      .Field<&ClientParams::Channel>("Channel")
      .Doc("the distribution channel number")
      .Field<&ClientParams::AppVersion>("AppVersion")
      .Doc("the installed client version; nil for none");
  ScriptBinding<CSVersionInfo>()
      .Summary("one entry of the version list (a copy)")
      .Property<&CSVersionInfo::AppVersion, &CSVersionInfo::SetAppVersion>("AppVersion")
      .Doc("the version this entry describes (key \"version\")")
      .Property<&CSVersionInfo::NewAppVersion, &CSVersionInfo::SetNewAppVersion>("NewAppVersion")
      .Doc("the version to update to; a differing one asks for a new installer (key \"newVersion\")")
      .Property<&CSVersionInfo::DllVersion, &CSVersionInfo::SetDllVersion>("DllVersion")
      .Doc("the script code version (key \"dllVersion\")")
      .Property<&CSVersionInfo::CatalogJson, &CSVersionInfo::SetCatalogJson>("CatalogJson")
      .Doc("the content catalog's address (key \"catalogJson\")")
      .Property<&CSVersionInfo::ApkResUrl, &CSVersionInfo::SetApkResUrl>("ApkResUrl")
      .Doc("the installer's address (key \"apkResUrl\")")
      .Property<&CSVersionInfo::ChangedResUrl, &CSVersionInfo::SetChangedResUrl>("ChangedResUrl")
      .Doc("the address of the changed resources (key \"changedResUrl\")")
      .Property<&CSVersionInfo::Domain, &CSVersionInfo::SetDomain>("Domain")
      .Doc("the domain (key \"domain\")")
      .Property<&CSVersionInfo::ServerList, &CSVersionInfo::SetServerList>("ServerList")
      .Doc("the server list address (key \"serverList\")")
      .Property<&CSVersionInfo::CDNVersion, &CSVersionInfo::SetCDNVersion>("CDNVersion")
      .Doc("the version suffix added to remote resource addresses that lack it (key \"cdnVersion\")")
      .Property<&CSVersionInfo::HasADV, &CSVersionInfo::SetHasADV>("HasADV")
      .Doc("the advert flag; true only for the value \"1\" (key \"HasADV\")")
      .Property<&CSVersionInfo::IsShowUpdateSize, &CSVersionInfo::SetIsShowUpdateSize>("IsShowUpdateSize")
      .Doc("whether the update's size is shown before it downloads; true only for the value \"1\" (key \"ShowUpdateSize\")")
      .Property<&CSVersionInfo::IsDownLoadNewApp, &CSVersionInfo::SetIsDownLoadNewApp>("IsDownLoadNewApp")
      .Doc("whether a new installer is downloaded; true only for the value \"1\" (key \"DownLoadNewApp\")");
  ScriptBinding<CVersionMgr>()
      .Summary("the version manager (a singleton: CVersionMgr.Instance)")
      .StaticProperty<&VersionMgr>("Instance")
      .Doc("the version manager (made on first use)")
      .Property<&State>("mCheckUpdateState")
      .Doc("how far the update check has got")
      .Property<&Params>("ClientParams")
      .Doc("a copy of the client configuration; nil until it has been read")
      .Property<&CurVersion>("curVersionInfo")
      .Doc("a copy of the installed version's entry; nil until a version list names it")
      .Property<&CVersionMgr::AppName>("AppName")
      .Doc("the application name the version list gives; nil for none")
      .Property<&CVersionMgr::AppID>("AppID")
      .Doc("the application id the version list gives; nil for none")
      .Property<&CVersionMgr::OpenLog, &CVersionMgr::SetOpenLog>("OpenLog")
      .Doc("the log switch, set from the version list")
      .Method<&CVersionMgr::NeedDownLoadNewApp>("NeedDownLoadNewApp")
      .Doc("whether the installed version's entry names a different new version")
      .Method<&CVersionMgr::GetServerList>("GetServerList")
      .Doc("the configuration's server list address, else the installed entry's (nil for none), else \"\"");
  ScriptBinding<Encryption>("Encryption")
      .Summary("the configuration text scrambler")
      .Static<&Decrypt>("DeEncrypConfig")
      .Doc("`text` with its cipher characters turned back into plain ones; other units kept", {"text"})
      .Static<&Encrypt>("EncrypConfig")
      .Doc("`text` with each plain character replaced by one of its cipher characters, at random", {"text"});
}
